// The messages with which the tests' probe program fails on purpose: a short
// one and one long enough to be wrapped over many lines, so that a text cut
// anywhere differs from it.
#pragma once

#include <string>

namespace qelvora {

inline const std::string kShortFatalMessage = "载入测试数据失败 (code 42)";

inline std::string longFatalMessage() {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += i % 100 == 99 ? "终。" : "长句";
    return text;  // 2000 characters
}

}  // namespace qelvora
