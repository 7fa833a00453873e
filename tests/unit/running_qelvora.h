// MainWindow loaded as the start routine loads it, so that a test can act on
// the running program directly instead of through a scripted message loop.
#pragma once

#include "app/main_window.h"
#include "app/start.h"
#include "support/recording_toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace qelvora::testing {

// Initialises the toolkit with the program's windows and loads MainWindow.
inline void loadMainWindow(RecordingToolkit& toolkit) {
    toolkit.initialize(qelvoraWindows(), qelvoraHandlers());
    ASSERT_TRUE(toolkit.loadWindow(kMainWindow, {}, false));
}

class RunningQelvora : public ::testing::Test {
protected:
    void SetUp() override { loadMainWindow(toolkit); }

    std::string mainCaption() const { return toolkit.window(std::string(kMainWindow))->caption; }

    RecordingToolkit toolkit;
};

inline Rect webViewPlace(const RecordingToolkit& toolkit) {
    return toolkit.unitPlace(std::string(kMainWindow), std::string(kWebViewUnit));
}

// The exit code when `action` ends the process, nothing when it returns.
inline std::optional<int> exitCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProcessExit& exit) {
        return exit.code;
    }
    return std::nullopt;
}

}  // namespace qelvora::testing
