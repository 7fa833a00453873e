// The sink for the WebBrowser control's DWebBrowserEvents2. Of all its events
// only TitleChange is used: it reports the new document title in UTF-8.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string_view>

namespace qelvora::win32 {

class BrowserEvents final : public IDispatch {
public:
    using TitleListener = std::function<void(std::string_view utf8Title)>;

    // Starts with one reference, the caller's.
    static BrowserEvents* create(TitleListener listener);
    // The browser may keep its reference a while: no event reaches the
    // listener after this.
    void disconnect() { listener_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

private:
    explicit BrowserEvents(TitleListener listener);
    ~BrowserEvents() = default;

    ULONG references_ = 1;
    TitleListener listener_;
};

}  // namespace qelvora::win32
