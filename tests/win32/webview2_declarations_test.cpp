// The WebView2 declarations against the published slot table: every method through a probe object
// whose vtable entries record their own index, and every identifier against its published text. A
// method declared one place off, or a digit wrong in an identifier, fails here rather than as a call of
// the wrong method inside the runtime.

#include "platform/win32/webview2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace {

// Large enough for the longest chain, ICoreWebView2_4.
constexpr std::size_t probe_slots = 80;

// A fake object with just enough shape for a virtual call: a pointer to a method table, followed
// by room for the result. It has no virtual methods itself, so the table is entirely the test's
// own.
struct Probe {
    // Must stay the first member. A virtual call through an interface pointer reads the table's
    // address from the very start of the object.
    void* const* vtable;
    // No slot has the index -1, so a call that never reached a record function can't pass for a
    // match.
    int called = -1;
};

// One function is made for each index, and it stands in the table at that index. A virtual call
// passes the object as its first argument, which arrives here as self, so record<5> writes 5 into
// the very probe that the call was made on.
template <std::size_t Index> HRESULT STDMETHODCALLTYPE record(Probe* self) {
    self->called = static_cast<int>(Index);
    // The methods return an HRESULT, so one is given back, though slot_called looks only at the
    // index.
    return S_OK;
}

// The x64 convention lets a function that reads only its first argument be called with more.
template <std::size_t... Index> std::array<void*, probe_slots> probe_vtable(std::index_sequence<Index...>) {
    // The pack expands to &record<0>, &record<1> and so on up to &record<79>, so entry n writes n
    // and no entry is left null. The highest slot in the table below is 76, which leaves a few
    // spare; an interface longer than 80 slots needs a larger probe_slots, or the call would read
    // past the array.
    return {reinterpret_cast<void*>(&record<Index>)...};
}

// Finds a method's slot by calling it. The interface and argument types are deduced from the
// member pointer: &ICoreWebView2::Navigate gives one LPCWSTR argument, the call passes a null one,
// and the entry that is reached returns 5. A pointer to an inherited method has the type of the
// interface that declares it, so the Close row of ICoreWebView2Controller3 is called through
// ICoreWebView2Controller; with single inheritance the slot is the same. The pattern names no
// calling convention, which fits x64, where __stdcall makes no difference.
template <typename Interface, typename... Args> int slot_called(HRESULT (Interface::*method)(Args...)) {
    // Built once for each combination of interface and argument types, and only read afterwards.
    // It is static so that the table outlives the probes pointing to it.
    static const auto vtable = probe_vtable(std::make_index_sequence<probe_slots>());
    // A fresh probe for each call, so an index left by an earlier row can't be mistaken for this
    // one. Args{} below makes zero values, such as null pointers and FALSE, which is enough
    // because the record functions never look at them.
    Probe probe{vtable.data()};
    (reinterpret_cast<Interface*>(&probe)->*method)(Args{}...);
    return probe.called;
}

// One interface identifier in two forms: the published text and the constant from the header under
// test.
struct InterfaceFact {
    const char* name;
    // Written with its braces, the form that IIDFromString parses.
    const wchar_t* iid;
    // A reference, so the comparison reads the header's own constant and not a copy of it.
    const IID& declared;
};

// One row of the slot table. The two names serve only the failure message; the check compares slot
// with what called returns.
struct SlotFact {
    const char* interface_name;
    const char* method;
    // Slots 1 and 2 are AddRef and Release, so the first method an interface adds to IUnknown has
    // slot 3.
    int slot; // 0 is QueryInterface
    // A plain function pointer, so that methods with quite different signatures can share one
    // array. A lambda without captures converts to it.
    int (*called)();
};

// The interface name is used twice, as text and pasted onto IID_. IID_FACT(ICoreWebView2Settings,
// ...) yields the name "ICoreWebView2Settings" and the constant IID_ICoreWebView2Settings, so the
// two can't drift apart.
#define IID_FACT(interface, text)                                                                            \
    { #interface, text, IID_##interface }
// SLOT(ICoreWebView2, Navigate, 5) becomes the texts "ICoreWebView2" and "Navigate", the number 5,
// and a lambda that calls slot_called(&ICoreWebView2::Navigate). A method missing from the
// declarations therefore stops the build, while one in the wrong place fails the test.
#define SLOT(interface, method, slot)                                                                        \
    {                                                                                                        \
#interface, #method, slot, [] { return slot_called(&interface::method); }                            \
    }

// From the slot table of SDK 1.0.3351.48; a derived interface's rows include inherited methods.
const InterfaceFact interface_facts[] = {
    IID_FACT(ICoreWebView2, L"{76ECEACB-0462-4D94-AC83-423A6793775E}"),
    IID_FACT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
             L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"),
    IID_FACT(ICoreWebView2BytesReceivedChangedEventHandler, L"{828E8AB6-D94C-4264-9CEF-5217170D6251}"),
    IID_FACT(ICoreWebView2Controller, L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"),
    IID_FACT(ICoreWebView2Controller2, L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}"),
    IID_FACT(ICoreWebView2Controller3, L"{F9614724-5D2B-41DC-AEF7-73D62B51543B}"),
    IID_FACT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
             L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"),
    IID_FACT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
             L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"),
    IID_FACT(ICoreWebView2Deferral, L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"),
    IID_FACT(ICoreWebView2DownloadOperation, L"{3D6B6CF2-AFE1-44C7-A995-C65117714336}"),
    IID_FACT(ICoreWebView2DownloadStartingEventArgs, L"{E99BBE21-43E9-4544-A732-282764EAFA60}"),
    IID_FACT(ICoreWebView2DownloadStartingEventHandler, L"{EFEDC989-C396-41CA-83F7-07F845A55724}"),
    IID_FACT(ICoreWebView2Environment, L"{B96D755E-0319-4E92-A296-23436F46A1FC}"),
    IID_FACT(ICoreWebView2EnvironmentOptions, L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"),
    IID_FACT(ICoreWebView2EnvironmentOptions2, L"{FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2}"),
    IID_FACT(ICoreWebView2EnvironmentOptions3, L"{4A5C436E-A9E3-4A2E-89C3-910D3513F5CC}"),
    IID_FACT(ICoreWebView2EnvironmentOptions4, L"{AC52D13F-0D38-475A-9DCA-876580D6793E}"),
    IID_FACT(ICoreWebView2EnvironmentOptions5, L"{0AE35D64-C47F-4464-814E-259C345D1501}"),
    IID_FACT(ICoreWebView2EnvironmentOptions6, L"{57D29CC3-C84F-42A0-B0E2-EFFBD5E179DE}"),
    IID_FACT(ICoreWebView2EnvironmentOptions7, L"{C48D539F-E39F-441C-AE68-1F66E570BDC5}"),
    IID_FACT(ICoreWebView2EnvironmentOptions8, L"{7C7ECF51-E918-5CAF-853C-E9A2BCC27775}"),
    IID_FACT(ICoreWebView2ExecuteScriptCompletedHandler, L"{49511172-CC67-4BCA-9923-137112F4C4CC}"),
    IID_FACT(ICoreWebView2NavigationCompletedEventArgs, L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"),
    IID_FACT(ICoreWebView2NavigationCompletedEventHandler, L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"),
    IID_FACT(ICoreWebView2NavigationStartingEventArgs, L"{5B495469-E119-438A-9B18-7604F25F2E49}"),
    IID_FACT(ICoreWebView2NavigationStartingEventHandler, L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"),
    IID_FACT(ICoreWebView2NewWindowRequestedEventArgs, L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"),
    IID_FACT(ICoreWebView2NewWindowRequestedEventHandler, L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"),
    IID_FACT(ICoreWebView2ProcessFailedEventArgs, L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"),
    IID_FACT(ICoreWebView2ProcessFailedEventHandler, L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"),
    IID_FACT(ICoreWebView2Settings, L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"),
    IID_FACT(ICoreWebView2Settings2, L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"),
    IID_FACT(ICoreWebView2Settings3, L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"),
    IID_FACT(ICoreWebView2StateChangedEventHandler, L"{81336594-7EDE-4BA9-BF71-ACF0A95B58DD}"),
    IID_FACT(ICoreWebView2WebMessageReceivedEventArgs, L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"),
    IID_FACT(ICoreWebView2WebMessageReceivedEventHandler, L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"),
    IID_FACT(ICoreWebView2_2, L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"),
    IID_FACT(ICoreWebView2_3, L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"),
    IID_FACT(ICoreWebView2_4, L"{20D02D59-6DF2-42DC-BD06-F98A694B1302}"),
};
// Not every method has a row, but the gaps are still held by their neighbours.
// remove_NavigationStarting is 8 and add_NavigationCompleted is 15, so exactly six methods must
// lie between them: the add and remove pairs for content loading, source and history. Likewise
// ICoreWebView2Settings2 starts at 21 only if the nine pairs before it fill slots 3 to 20.
// ICoreWebView2EnvironmentOptions2 starts again at 3, since it derives from IUnknown and not from
// the first options interface. Two methods swapped inside a gap would not show here.
const SlotFact slot_facts[] = {
    SLOT(ICoreWebView2, get_Settings, 3),
    SLOT(ICoreWebView2, get_Source, 4),
    SLOT(ICoreWebView2, Navigate, 5),
    SLOT(ICoreWebView2, NavigateToString, 6),
    SLOT(ICoreWebView2, add_NavigationStarting, 7),
    SLOT(ICoreWebView2, remove_NavigationStarting, 8),
    SLOT(ICoreWebView2, add_NavigationCompleted, 15),
    SLOT(ICoreWebView2, add_ProcessFailed, 25),
    SLOT(ICoreWebView2, remove_ProcessFailed, 26),
    SLOT(ICoreWebView2, AddScriptToExecuteOnDocumentCreated, 27),
    SLOT(ICoreWebView2, RemoveScriptToExecuteOnDocumentCreated, 28),
    SLOT(ICoreWebView2, ExecuteScript, 29),
    SLOT(ICoreWebView2, Reload, 31),
    SLOT(ICoreWebView2, PostWebMessageAsJson, 32),
    SLOT(ICoreWebView2, PostWebMessageAsString, 33),
    SLOT(ICoreWebView2, add_WebMessageReceived, 34),
    SLOT(ICoreWebView2, remove_WebMessageReceived, 35),
    SLOT(ICoreWebView2, Stop, 43),
    SLOT(ICoreWebView2, add_NewWindowRequested, 44),
    SLOT(ICoreWebView2, remove_NewWindowRequested, 45),
    SLOT(ICoreWebView2, remove_WindowCloseRequested, 60),
    SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2BytesReceivedChangedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2Controller, get_IsVisible, 3),
    SLOT(ICoreWebView2Controller, put_IsVisible, 4),
    SLOT(ICoreWebView2Controller, put_Bounds, 6),
    SLOT(ICoreWebView2Controller, MoveFocus, 12),
    SLOT(ICoreWebView2Controller, put_ParentWindow, 22),
    SLOT(ICoreWebView2Controller, NotifyParentWindowPositionChanged, 23),
    SLOT(ICoreWebView2Controller, Close, 24),
    SLOT(ICoreWebView2Controller, get_CoreWebView2, 25),
    SLOT(ICoreWebView2Controller2, get_DefaultBackgroundColor, 26),
    SLOT(ICoreWebView2Controller2, put_DefaultBackgroundColor, 27),
    SLOT(ICoreWebView2Controller3, get_IsVisible, 3),
    SLOT(ICoreWebView2Controller3, put_IsVisible, 4),
    SLOT(ICoreWebView2Controller3, get_Bounds, 5),
    SLOT(ICoreWebView2Controller3, put_Bounds, 6),
    SLOT(ICoreWebView2Controller3, get_ZoomFactor, 7),
    SLOT(ICoreWebView2Controller3, put_ZoomFactor, 8),
    SLOT(ICoreWebView2Controller3, add_ZoomFactorChanged, 9),
    SLOT(ICoreWebView2Controller3, remove_ZoomFactorChanged, 10),
    SLOT(ICoreWebView2Controller3, SetBoundsAndZoomFactor, 11),
    SLOT(ICoreWebView2Controller3, MoveFocus, 12),
    SLOT(ICoreWebView2Controller3, add_MoveFocusRequested, 13),
    SLOT(ICoreWebView2Controller3, remove_MoveFocusRequested, 14),
    SLOT(ICoreWebView2Controller3, add_GotFocus, 15),
    SLOT(ICoreWebView2Controller3, remove_GotFocus, 16),
    SLOT(ICoreWebView2Controller3, add_LostFocus, 17),
    SLOT(ICoreWebView2Controller3, remove_LostFocus, 18),
    SLOT(ICoreWebView2Controller3, add_AcceleratorKeyPressed, 19),
    SLOT(ICoreWebView2Controller3, remove_AcceleratorKeyPressed, 20),
    SLOT(ICoreWebView2Controller3, get_ParentWindow, 21),
    SLOT(ICoreWebView2Controller3, put_ParentWindow, 22),
    SLOT(ICoreWebView2Controller3, NotifyParentWindowPositionChanged, 23),
    SLOT(ICoreWebView2Controller3, Close, 24),
    SLOT(ICoreWebView2Controller3, get_CoreWebView2, 25),
    SLOT(ICoreWebView2Controller3, get_DefaultBackgroundColor, 26),
    SLOT(ICoreWebView2Controller3, put_DefaultBackgroundColor, 27),
    SLOT(ICoreWebView2Controller3, get_RasterizationScale, 28),
    SLOT(ICoreWebView2Controller3, put_RasterizationScale, 29),
    SLOT(ICoreWebView2Controller3, get_ShouldDetectMonitorScaleChanges, 30),
    SLOT(ICoreWebView2Controller3, put_ShouldDetectMonitorScaleChanges, 31),
    SLOT(ICoreWebView2Controller3, add_RasterizationScaleChanged, 32),
    SLOT(ICoreWebView2Controller3, remove_RasterizationScaleChanged, 33),
    SLOT(ICoreWebView2Controller3, get_BoundsMode, 34),
    SLOT(ICoreWebView2Controller3, put_BoundsMode, 35),
    SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2Deferral, Complete, 3),
    SLOT(ICoreWebView2DownloadOperation, add_BytesReceivedChanged, 3),
    SLOT(ICoreWebView2DownloadOperation, remove_BytesReceivedChanged, 4),
    SLOT(ICoreWebView2DownloadOperation, add_EstimatedEndTimeChanged, 5),
    SLOT(ICoreWebView2DownloadOperation, remove_EstimatedEndTimeChanged, 6),
    SLOT(ICoreWebView2DownloadOperation, add_StateChanged, 7),
    SLOT(ICoreWebView2DownloadOperation, remove_StateChanged, 8),
    SLOT(ICoreWebView2DownloadOperation, get_Uri, 9),
    SLOT(ICoreWebView2DownloadOperation, get_ContentDisposition, 10),
    SLOT(ICoreWebView2DownloadOperation, get_MimeType, 11),
    SLOT(ICoreWebView2DownloadOperation, get_TotalBytesToReceive, 12),
    SLOT(ICoreWebView2DownloadOperation, get_BytesReceived, 13),
    SLOT(ICoreWebView2DownloadOperation, get_EstimatedEndTime, 14),
    SLOT(ICoreWebView2DownloadOperation, get_ResultFilePath, 15),
    SLOT(ICoreWebView2DownloadOperation, get_State, 16),
    SLOT(ICoreWebView2DownloadOperation, get_InterruptReason, 17),
    SLOT(ICoreWebView2DownloadOperation, Cancel, 18),
    SLOT(ICoreWebView2DownloadOperation, Pause, 19),
    SLOT(ICoreWebView2DownloadOperation, Resume, 20),
    SLOT(ICoreWebView2DownloadOperation, get_CanResume, 21),
    SLOT(ICoreWebView2DownloadStartingEventArgs, get_DownloadOperation, 3),
    SLOT(ICoreWebView2DownloadStartingEventArgs, get_Cancel, 4),
    SLOT(ICoreWebView2DownloadStartingEventArgs, put_Cancel, 5),
    SLOT(ICoreWebView2DownloadStartingEventArgs, get_ResultFilePath, 6),
    SLOT(ICoreWebView2DownloadStartingEventArgs, put_ResultFilePath, 7),
    SLOT(ICoreWebView2DownloadStartingEventArgs, get_Handled, 8),
    SLOT(ICoreWebView2DownloadStartingEventArgs, put_Handled, 9),
    SLOT(ICoreWebView2DownloadStartingEventArgs, GetDeferral, 10),
    SLOT(ICoreWebView2DownloadStartingEventHandler, Invoke, 3),
    SLOT(ICoreWebView2Environment, CreateCoreWebView2Controller, 3),
    SLOT(ICoreWebView2Environment, CreateWebResourceResponse, 4),
    SLOT(ICoreWebView2Environment, get_BrowserVersionString, 5),
    SLOT(ICoreWebView2Environment, remove_NewBrowserVersionAvailable, 7),
    SLOT(ICoreWebView2EnvironmentOptions, get_AdditionalBrowserArguments, 3),
    SLOT(ICoreWebView2EnvironmentOptions, put_AdditionalBrowserArguments, 4),
    SLOT(ICoreWebView2EnvironmentOptions, get_Language, 5),
    SLOT(ICoreWebView2EnvironmentOptions, put_Language, 6),
    SLOT(ICoreWebView2EnvironmentOptions, get_TargetCompatibleBrowserVersion, 7),
    SLOT(ICoreWebView2EnvironmentOptions, put_TargetCompatibleBrowserVersion, 8),
    SLOT(ICoreWebView2EnvironmentOptions, get_AllowSingleSignOnUsingOSPrimaryAccount, 9),
    SLOT(ICoreWebView2EnvironmentOptions, put_AllowSingleSignOnUsingOSPrimaryAccount, 10),
    SLOT(ICoreWebView2EnvironmentOptions2, get_ExclusiveUserDataFolderAccess, 3),
    SLOT(ICoreWebView2EnvironmentOptions2, put_ExclusiveUserDataFolderAccess, 4),
    SLOT(ICoreWebView2ExecuteScriptCompletedHandler, Invoke, 3),
    SLOT(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, 3),
    SLOT(ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus, 4),
    SLOT(ICoreWebView2NavigationCompletedEventArgs, get_NavigationId, 5),
    SLOT(ICoreWebView2NavigationCompletedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_Uri, 3),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated, 4),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected, 5),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_RequestHeaders, 6),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_Cancel, 7),
    SLOT(ICoreWebView2NavigationStartingEventArgs, put_Cancel, 8),
    SLOT(ICoreWebView2NavigationStartingEventArgs, get_NavigationId, 9),
    SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke, 3),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, 3),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_NewWindow, 4),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_NewWindow, 5),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, put_Handled, 6),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_Handled, 7),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_IsUserInitiated, 8),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, GetDeferral, 9),
    SLOT(ICoreWebView2NewWindowRequestedEventArgs, get_WindowFeatures, 10),
    SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind, 3),
    SLOT(ICoreWebView2ProcessFailedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2Settings, get_IsScriptEnabled, 3),
    SLOT(ICoreWebView2Settings, put_IsScriptEnabled, 4),
    SLOT(ICoreWebView2Settings, put_IsWebMessageEnabled, 6),
    SLOT(ICoreWebView2Settings, put_AreDefaultScriptDialogsEnabled, 8),
    SLOT(ICoreWebView2Settings, put_IsStatusBarEnabled, 10),
    SLOT(ICoreWebView2Settings, put_AreDevToolsEnabled, 12),
    SLOT(ICoreWebView2Settings, put_AreDefaultContextMenusEnabled, 14),
    SLOT(ICoreWebView2Settings, put_AreHostObjectsAllowed, 16),
    SLOT(ICoreWebView2Settings, put_IsZoomControlEnabled, 18),
    SLOT(ICoreWebView2Settings, put_IsBuiltInErrorPageEnabled, 20),
    SLOT(ICoreWebView2Settings2, get_UserAgent, 21),
    SLOT(ICoreWebView2Settings2, put_UserAgent, 22),
    SLOT(ICoreWebView2Settings3, get_AreBrowserAcceleratorKeysEnabled, 23),
    SLOT(ICoreWebView2Settings3, put_AreBrowserAcceleratorKeysEnabled, 24),
    SLOT(ICoreWebView2StateChangedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_Source, 3),
    SLOT(ICoreWebView2WebMessageReceivedEventArgs, get_WebMessageAsJson, 4),
    SLOT(ICoreWebView2WebMessageReceivedEventArgs, TryGetWebMessageAsString, 5),
    SLOT(ICoreWebView2WebMessageReceivedEventHandler, Invoke, 3),
    SLOT(ICoreWebView2_4, add_WebResourceResponseReceived, 61),
    SLOT(ICoreWebView2_4, get_Environment, 67),
    SLOT(ICoreWebView2_4, TrySuspend, 68),
    SLOT(ICoreWebView2_4, ClearVirtualHostNameToFolderMapping, 72),
    SLOT(ICoreWebView2_4, add_FrameCreated, 73),
    SLOT(ICoreWebView2_4, add_DownloadStarting, 75),
    SLOT(ICoreWebView2_4, remove_DownloadStarting, 76),
};

#undef IID_FACT
#undef SLOT

} // namespace

// Uses EXPECT and not ASSERT, so one run lists every wrong row. A method missing from a
// declaration moves all those after it down by one, and the first row in the list of failures
// points close to the place.
TEST(WebView2Declarations, EveryMethodSitsInItsPublishedSlot) {
    for (const auto& fact : slot_facts)
        EXPECT_EQ(fact.called(), fact.slot) << fact.interface_name << "::" << fact.method;
}

// The table holds text so that it can be compared by eye with the published form; the system's own
// parser turns it into the binary value that is compared.
TEST(WebView2Declarations, EveryIdentifierIsThePublishedOne) {
    for (const auto& fact : interface_facts) {
        IID published;
        // ASSERT stops the test here because published has no usable value if the text can't be
        // parsed. That failure means a mistyped row in this table, not a wrong declaration in the
        // header.
        ASSERT_EQ(IIDFromString(fact.iid, &published), S_OK) << fact.name;
        // A mismatch is recorded and the loop goes on, so several wrong identifiers show up
        // together with their names.
        EXPECT_TRUE(IsEqualIID(published, fact.declared)) << fact.name;
    }
}

// These types cross the interface by value or through pointers, so a different size or field order
// would garble arguments even with each method in its right slot.
TEST(WebView2Declarations, TheValueTypesHaveThePublishedLayout) {
    // The token is passed by value to the remove methods. Eight bytes is the size of a single
    // 64-bit value, which fits one register on x64.
    EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
    EXPECT_EQ(sizeof(COREWEBVIEW2_COLOR), 4u);
    // With the total fixed at four bytes, alpha first and blue last leave only bytes 1 and 2 for
    // the other two channels.
    EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, A), 0u);
    EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, B), 3u);
    // The state is written through a pointer by get_State, so an enum of another width would make
    // the caller and the runtime disagree on how many bytes are stored.
    EXPECT_EQ(sizeof(COREWEBVIEW2_DOWNLOAD_STATE), 4u);
}
