// Raises TitleChange on every sink advised on a browser's event source, as the
// browser itself calls them: Wine's browser, having no engine, reports none.
#pragma once

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>

#include <string_view>

namespace qelvora::win32::testing {

// The number of sinks reached; the title may hold zeros.
inline int raiseTitleChange(IWebBrowser2* browser, std::wstring_view title) {
    IConnectionPointContainer* sources = nullptr;
    if (browser == nullptr ||
        FAILED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&sources))))
        return 0;
    IConnectionPoint* source = nullptr;
    const HRESULT found = sources->FindConnectionPoint(DIID_DWebBrowserEvents2, &source);
    sources->Release();
    if (FAILED(found)) return 0;
    IEnumConnections* connections = nullptr;
    const HRESULT listed = source->EnumConnections(&connections);
    source->Release();
    if (FAILED(listed)) return 0;

    BSTR text = SysAllocStringLen(title.data(), static_cast<UINT>(title.size()));
    // The browser advises one sink per view; a few more would be listed too.
    CONNECTDATA advised[8] = {};
    ULONG fetched = 0;
    connections->Next(8, advised, &fetched);
    int reached = 0;
    for (ULONG i = 0; i < fetched; ++i) {
        IDispatch* sink = nullptr;
        if (SUCCEEDED(advised[i].pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)))) {
            VARIANT argument;
            VariantInit(&argument);
            V_VT(&argument) = VT_BSTR;
            V_BSTR(&argument) = text;
            DISPPARAMS parameters{&argument, nullptr, 1, 0};
            sink->Invoke(DISPID_TITLECHANGE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                         nullptr, nullptr);
            sink->Release();
            ++reached;
        }
    }
    connections->Release();
    SysFreeString(text);
    return reached;
}

}  // namespace qelvora::win32::testing
