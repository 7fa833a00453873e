#include "platform/win32/browser_events.h"

#include "platform/win32/text_conversion.h"

#include <exdisp.h>
#include <exdispid.h>

#include <string>
#include <utility>

namespace qelvora::win32 {

BrowserEvents* BrowserEvents::create(TitleListener listener) { return new BrowserEvents(std::move(listener)); }

BrowserEvents::BrowserEvents(TitleListener listener) : listener_(std::move(listener)) {}

HRESULT STDMETHODCALLTYPE BrowserEvents::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE BrowserEvents::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE BrowserEvents::Release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE BrowserEvents::GetTypeInfoCount(UINT* count) {
    if (count != nullptr) *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BrowserEvents::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE BrowserEvents::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE BrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                                                EXCEPINFO*, UINT*) {
    if (id != DISPID_TITLECHANGE || !listener_) return S_OK;
    std::string title;  // an absent title is an empty one
    if (parameters != nullptr && parameters->cArgs >= 1) {
        const VARIANT& text = parameters->rgvarg[0];
        // Texts are zero-terminated: a title ends at its first zero, however long the string says it is.
        if (V_VT(&text) == VT_BSTR && V_BSTR(&text) != nullptr) title = narrow(std::wstring_view(V_BSTR(&text)));
    }
    // The listener may end up destroying the view that owns this sink.
    AddRef();
    const TitleListener listener = listener_;
    listener(title);
    Release();
    return S_OK;
}

}  // namespace qelvora::win32
