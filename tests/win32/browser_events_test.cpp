// The WebBrowser event sink: TitleChange arrives through IDispatch::Invoke as
// a UTF-16 BSTR and leaves as UTF-8.
#include "platform/win32/browser_events.h"

#include <exdisp.h>
#include <exdispid.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qelvora::win32 {
namespace {

class BrowserEventsTest : public ::testing::Test {
protected:
    BrowserEventsTest()
        : sink_(BrowserEvents::create([this](std::string_view title) { titles_.emplace_back(title); })) {}
    ~BrowserEventsTest() override { sink_->Release(); }

    // Invokes the event the way the browser does, with its arguments in reverse order.
    HRESULT fire(DISPID id, std::vector<VARIANT> arguments) {
        DISPPARAMS parameters{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
        return sink_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                             nullptr);
    }
    static VARIANT text(BSTR value) {
        VARIANT variant;
        VariantInit(&variant);
        V_VT(&variant) = VT_BSTR;
        V_BSTR(&variant) = value;
        return variant;
    }

    BrowserEvents* sink_;
    std::vector<std::string> titles_;
};

TEST_F(BrowserEventsTest, TitleChangeReportsTheTitleInUtf8) {
    // U+1F484 (lipstick) lies outside the BMP: one surrogate pair in UTF-16, four bytes in UTF-8.
    BSTR title = SysAllocString(L"\u5316\u5986\u54c1 [\U0001F484] Qelvora");
    EXPECT_EQ(fire(DISPID_TITLECHANGE, {text(title)}), S_OK);
    SysFreeString(title);
    EXPECT_EQ(titles_, std::vector<std::string>{"化妆品 [\xF0\x9F\x92\x84] Qelvora"});
}

TEST_F(BrowserEventsTest, AnAbsentTitleIsAnEmptyOne) {
    fire(DISPID_TITLECHANGE, {text(nullptr)});
    fire(DISPID_TITLECHANGE, {});
    EXPECT_EQ(titles_, (std::vector<std::string>{"", ""}));
}

TEST_F(BrowserEventsTest, TitleEndsAtItsFirstZero) {
    BSTR title = SysAllocStringLen(L"a\0b", 3);
    fire(DISPID_TITLECHANGE, {text(title)});
    SysFreeString(title);
    EXPECT_EQ(titles_, std::vector<std::string>{"a"});
}

TEST_F(BrowserEventsTest, OtherEventsReachNoListener) {
    BSTR status = SysAllocString(L"Done");
    EXPECT_EQ(fire(DISPID_STATUSTEXTCHANGE, {text(status)}), S_OK);
    SysFreeString(status);
    EXPECT_TRUE(titles_.empty());
}

TEST_F(BrowserEventsTest, NothingReachesTheListenerOnceDisconnected) {
    sink_->disconnect();
    BSTR title = SysAllocString(L"late");
    fire(DISPID_TITLECHANGE, {text(title)});
    SysFreeString(title);
    EXPECT_TRUE(titles_.empty());
}

TEST_F(BrowserEventsTest, AnswersAsTheEventInterfaceAndAsIDispatch) {
    for (const IID* iid : {&DIID_DWebBrowserEvents2, &IID_IDispatch, &IID_IUnknown}) {
        IUnknown* found = nullptr;
        ASSERT_EQ(sink_->QueryInterface(*iid, reinterpret_cast<void**>(&found)), S_OK);
        found->Release();
    }
    IUnknown* none = nullptr;
    EXPECT_EQ(sink_->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
}

}  // namespace
}  // namespace qelvora::win32
