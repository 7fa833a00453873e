// AboutWindow: the product's name, version and description, its icon and a
// link to the site, opened as a modal dialog.
#pragma once

#include "platform/window_definition.h"
#include "platform/window_toolkit.h"

#include <string_view>

namespace qelvora {

inline constexpr std::string_view kAboutWindow = "AboutWindow";
inline constexpr std::string_view kOkButtonUnit = "按钮1";
inline constexpr std::string_view kSiteLinkUnit = "超级链接框1";
inline constexpr std::string_view kProductLabelUnit = "标签2";
inline constexpr std::string_view kDescriptionLabelUnit = "标签1";
inline constexpr std::string_view kIconPictureUnit = "图片框1";

inline constexpr std::string_view kAboutDescription =
    "Qelvora是一款淘宝化妆品购物的导购工具，Qelvora让你无需打开浏览器就可以上淘宝，最短时间内找到你想要的宝贝。"
    "Qelvora为绿色软件，不产生系统垃圾，无需安装，无病毒可放心使用。\r\n\r\n官方网站";

WindowDefinition aboutWindowDefinition();
// The OK button's Clicked.
HandlerTable aboutWindowHandlers();

}  // namespace qelvora
