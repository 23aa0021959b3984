/*
 * Declares the binary contract through which the program hosts a web view. Control starts at the
 * exported function named at the end, which takes an options object and reports an
 * ICoreWebView2Environment to a completion handler. The environment creates a controller for a
 * parent window, and the controller hands out the ICoreWebView2 that navigates, runs scripts and
 * exchanges messages. Later features sit on numbered interfaces that extend the earlier ones and
 * are reached with QueryInterface. What happens in the page comes back through host-implemented
 * handlers, registered with an add_ method and removed with the token it gave, and Close on the
 * controller ends the sequence.
 */
#pragma once

// The WebView2 COM interfaces, enumerations and identifiers this program calls, and that the tests'
// stand-in runtime implements, declared by the project itself under Microsoft's documented names.
//
// The vtable is the contract, so every interface lists pure virtual methods only, in the runtime's slot
// order, with every method before the last one used, whether it is called or not. No destructor: g++
// gives a virtual one two slots. A slot that is never called keeps its place with the parameters the
// API documents; an interface the program never touches appears there as IUnknown, and an enumeration
// it never reads as INT32. Identifiers are constants rather than __uuidof, which mingw cannot link for
// types declared this way. tests/win32/webview2_declarations_test.cpp checks every slot and identifier.
//
// Threading, as documented: every object belongs to the thread that created the environment, which
// must be a single-threaded COM apartment. Every returned string is the caller's, freed with
// CoTaskMemFree.

#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

// Four bytes in the order alpha, red, green, blue, passed by value. A COLORREF keeps red in its
// lowest byte and has no alpha, so it must be converted channel by channel and not cast: RGB(255,
// 128, 0) becomes {255, 255, 128, 0}.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

// The runtime writes these numbers through a pointer, so the values are part of the binary
// contract and must not be renumbered. Zero is a real failure here, the loss of the whole browser
// process, so a variable initialised to 0 already reads as the most serious kind if the getter
// fails; check the HRESULT first.
enum COREWEBVIEW2_PROCESS_FAILED_KIND {
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // Losing a render process leaves the browser process and the controller alive, so a reload can
    // be enough. After kind 0 the web view is closed, and a new one has to be created.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
    COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
    // A later runtime can report kinds beyond this list, so a switch over the value needs a
    // default branch.
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};

// Tells the page where focus should land. NEXT and PREVIOUS stand for Tab and Shift+Tab entering
// the web view from the host's own controls, so focus starts at the first or the last element;
// PROGRAMMATIC is for focus that did not come from tabbing.
enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
    COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
    COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};

// INTERRUPTED covers a paused or cancelled download as well as a failed one. The interrupt reason
// tells them apart, so this value alone does not prove an error.
enum COREWEBVIEW2_DOWNLOAD_STATE {
    COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS = 0,
    COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED = 1,
    COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED = 2,
};

// The reasons are grouped by number: 1 to 11 concern the file, 12 to 16 the network, 17 to 25 the
// server, 26 to 28 the user, and 29 a crash of the download process. Code that tests a range
// depends on this order; 20, for example, falls in the server group.
enum COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON {
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE = 0,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED = 1,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED = 2,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE = 3,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG = 4,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_LARGE = 5,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_MALICIOUS = 6,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TRANSIENT_ERROR = 7,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_BLOCKED_BY_POLICY = 8,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_SECURITY_CHECK_FAILED = 9,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_SHORT = 10,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_HASH_MISMATCH = 11,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED = 12,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT = 13,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED = 14,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN = 15,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST = 16,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED = 17,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_NO_RANGE = 18,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_BAD_CONTENT = 19,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNAUTHORIZED = 20,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CERTIFICATE_PROBLEM = 21,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FORBIDDEN = 22,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_UNEXPECTED_RESPONSE = 23,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CONTENT_LENGTH_MISMATCH = 24,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT = 25,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED = 26,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN = 27,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED = 28,
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_DOWNLOAD_PROCESS_CRASHED = 29,
};

// Decides the unit of the controller's bounds. With a rasterization scale of 1.5 and bounds 800 by
// 600, raw pixels give a view of 800 by 600 physical pixels, while the other mode treats the
// bounds as logical units and gives 1200 by 900.
enum COREWEBVIEW2_BOUNDS_MODE {
    COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS = 0,
    COREWEBVIEW2_BOUNDS_MODE_USE_RASTERIZATION_SCALE = 1,
};

// Values 1 to 5 are certificate problems, and 17 and 18 ask for credentials. The value explains a
// failed navigation, so read get_IsSuccess first; 0 means an unknown cause and not success.
enum COREWEBVIEW2_WEB_ERROR_STATUS {
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
    COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
    COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
    COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
    COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
    COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
    COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
    COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
    COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
    COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
    COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};

// Identifiers.
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler = {
    0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
// The identifiers of handler interfaces are what a host object's QueryInterface compares the
// request with, next to IID_IUnknown. Being inline, each constant is one object shared by all the
// sources that include this header, though IIDs are compared by value and not by address.
inline constexpr IID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler = {
    0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
inline constexpr IID IID_ICoreWebView2Environment = {
    0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
// This and the numbered options identifiers below are requests the runtime may send to the host's
// options object. Each names a separate interface, so answering one of them says nothing about the
// others.
inline constexpr IID IID_ICoreWebView2EnvironmentOptions = {
    0x2FDE08A8, 0x1E9A, 0x4766, {0x8C, 0x05, 0x95, 0xA9, 0xCE, 0xB9, 0xD1, 0xC5}};
inline constexpr IID IID_ICoreWebView2EnvironmentOptions2 = {
    0xFF85C98A, 0x1BA7, 0x4A6B, {0x90, 0xC8, 0x2B, 0x75, 0x2C, 0x89, 0xE9, 0xE2}};
// From here to number 8 the header gives an identifier but no matching interface. Code can
// recognise such a request or send one, but has no vtable type here to answer it with, so an
// options object must not return its first interface for these.
inline constexpr IID IID_ICoreWebView2EnvironmentOptions3 = {
    0x4A5C436E, 0xA9E3, 0x4A2E, {0x89, 0xC3, 0x91, 0x0D, 0x35, 0x13, 0xF5, 0xCC}};
inline constexpr IID IID_ICoreWebView2EnvironmentOptions4 = {
    0xAC52D13F, 0x0D38, 0x475A, {0x9D, 0xCA, 0x87, 0x65, 0x80, 0xD6, 0x79, 0x3E}};
inline constexpr IID IID_ICoreWebView2EnvironmentOptions5 = {
    0x0AE35D64, 0xC47F, 0x4464, {0x81, 0x4E, 0x25, 0x9C, 0x34, 0x5D, 0x15, 0x01}};
inline constexpr IID IID_ICoreWebView2EnvironmentOptions6 = {
    0x57D29CC3, 0xC84F, 0x42A0, {0xB0, 0xE2, 0xEF, 0xFB, 0xD5, 0xE1, 0x79, 0xDE}};
inline constexpr IID IID_ICoreWebView2EnvironmentOptions7 = {
    0xC48D539F, 0xE39F, 0x441C, {0xAE, 0x68, 0x1F, 0x66, 0xE5, 0x70, 0xBD, 0xC5}};
inline constexpr IID IID_ICoreWebView2EnvironmentOptions8 = {
    0x7C7ECF51, 0xE918, 0x5CAF, {0x85, 0x3C, 0xE9, 0xA2, 0xBC, 0xC2, 0x77, 0x75}};
// The initialiser follows the GUID layout: one 32-bit field, two 16-bit fields and eight single
// bytes. This one reads {4D00C0D1-9434-4EB6-8078-8697A560334F} in registry form; the last two text
// groups are the eight bytes in order.
inline constexpr IID IID_ICoreWebView2Controller = {
    0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
// Passed to QueryInterface on a controller already in hand. A runtime older than the interface
// answers E_NOINTERFACE, so the caller needs a path that does without it.
inline constexpr IID IID_ICoreWebView2Controller2 = {
    0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
inline constexpr IID IID_ICoreWebView2Controller3 = {
    0xF9614724, 0x5D2B, 0x41DC, {0xAE, 0xF7, 0x73, 0xD6, 0x2B, 0x51, 0x54, 0x3B}};
inline constexpr IID IID_ICoreWebView2 = {
    0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
// The numbered web view identifiers are asked of the same object. Success for a later number gives
// a pointer on which the methods of the earlier ones can be called too, since those interfaces
// derive from one another.
inline constexpr IID IID_ICoreWebView2_2 = {
    0x9E8F0CF8, 0xE670, 0x4B5E, {0xB2, 0xBC, 0x73, 0xE0, 0x61, 0xE3, 0x18, 0x4C}};
inline constexpr IID IID_ICoreWebView2_3 = {
    0xA0D6DF20, 0x3B92, 0x416D, {0xAA, 0x0C, 0x43, 0x7A, 0x9C, 0x72, 0x78, 0x57}};
inline constexpr IID IID_ICoreWebView2_4 = {
    0x20D02D59, 0x6DF2, 0x42DC, {0xBD, 0x06, 0xF9, 0x8A, 0x69, 0x4B, 0x13, 0x02}};
inline constexpr IID IID_ICoreWebView2Settings = {
    0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
// Later settings follow the same pattern: query the object that get_Settings returned, and treat a
// refusal as a setting this runtime does not have.
inline constexpr IID IID_ICoreWebView2Settings2 = {
    0xEE9A0F68, 0xF46C, 0x4E32, {0xAC, 0x23, 0xEF, 0x8C, 0xAC, 0x22, 0x4D, 0x2A}};
inline constexpr IID IID_ICoreWebView2Settings3 = {
    0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};
inline constexpr IID IID_ICoreWebView2NavigationStartingEventHandler = {
    0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
inline constexpr IID IID_ICoreWebView2NavigationStartingEventArgs = {
    0x5B495469, 0xE119, 0x438A, {0x9B, 0x18, 0x76, 0x04, 0xF2, 0x5F, 0x2E, 0x49}};
inline constexpr IID IID_ICoreWebView2NavigationCompletedEventHandler = {
    0xD33A35BF, 0x1C49, 0x4F98, {0x93, 0xAB, 0x00, 0x6E, 0x05, 0x33, 0xFE, 0x1C}};
inline constexpr IID IID_ICoreWebView2NavigationCompletedEventArgs = {
    0x30D68B7D, 0x20D9, 0x4752, {0xA9, 0xCA, 0xEC, 0x84, 0x48, 0xFB, 0xB5, 0xC1}};
inline constexpr IID IID_ICoreWebView2NewWindowRequestedEventHandler = {
    0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
inline constexpr IID IID_ICoreWebView2NewWindowRequestedEventArgs = {
    0x34ACB11C, 0xFC37, 0x4418, {0x91, 0x32, 0xF9, 0xC2, 0x1D, 0x1E, 0xAF, 0xB9}};
inline constexpr IID IID_ICoreWebView2DownloadStartingEventHandler = {
    0xEFEDC989, 0xC396, 0x41CA, {0x83, 0xF7, 0x07, 0xF8, 0x45, 0xA5, 0x57, 0x24}};
inline constexpr IID IID_ICoreWebView2DownloadStartingEventArgs = {
    0xE99BBE21, 0x43E9, 0x4544, {0xA7, 0x32, 0x28, 0x27, 0x64, 0xEA, 0xFA, 0x60}};
inline constexpr IID IID_ICoreWebView2DownloadOperation = {
    0x3D6B6CF2, 0xAFE1, 0x44C7, {0xA9, 0x95, 0xC6, 0x51, 0x17, 0x71, 0x43, 0x36}};
inline constexpr IID IID_ICoreWebView2StateChangedEventHandler = {
    0x81336594, 0x7EDE, 0x4BA9, {0xBF, 0x71, 0xAC, 0xF0, 0xA9, 0x5B, 0x58, 0xDD}};
inline constexpr IID IID_ICoreWebView2BytesReceivedChangedEventHandler = {
    0x828E8AB6, 0xD94C, 0x4264, {0x9C, 0xEF, 0x52, 0x17, 0x17, 0x0D, 0x62, 0x51}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventHandler = {
    0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
inline constexpr IID IID_ICoreWebView2WebMessageReceivedEventArgs = {
    0x0F99A40C, 0xE962, 0x4207, {0x9E, 0x92, 0xE3, 0xD5, 0x42, 0xEF, 0xF8, 0x49}};
inline constexpr IID IID_ICoreWebView2ExecuteScriptCompletedHandler = {
    0x49511172, 0xCC67, 0x4BCA, {0x99, 0x23, 0x13, 0x71, 0x12, 0xF4, 0xC4, 0xCC}};
inline constexpr IID IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler = {
    0xB99369F3, 0x9B11, 0x47B5, {0xBC, 0x6F, 0x8E, 0x78, 0x95, 0xFC, 0xEA, 0x17}};
inline constexpr IID IID_ICoreWebView2ProcessFailedEventHandler = {
    0x79E0AEA4, 0x990B, 0x42D9, {0xAA, 0x1D, 0x0F, 0xCC, 0x2E, 0x5B, 0xC7, 0xF1}};
inline constexpr IID IID_ICoreWebView2ProcessFailedEventArgs = {
    0x8155A9A4, 0x1474, 0x4A86, {0x8C, 0xAE, 0x15, 0x1B, 0x0F, 0xA6, 0xB8, 0xCA}};
inline constexpr IID IID_ICoreWebView2Deferral = {
    0xC10E7F7B, 0xB585, 0x46F0, {0xA6, 0x23, 0x8B, 0xEF, 0xBF, 0x3E, 0x4E, 0xE0}};

// The handler interfaces below take pointers to types that are defined further down, and a pointer
// needs no more than a declared name. ICoreWebView2Deferral is not declared here, so its
// definition has to stay above the event argument interfaces that return it.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

// Completion handlers and event handlers: the host implements these, the runtime calls them.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    // Check errorCode before using result, which is not valid after a failure. The pointer is
    // borrowed for the length of the call, as COM input parameters are, so a host that keeps the
    // environment must AddRef it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    // The same borrowing rule applies: without an AddRef of its own the host has nothing to hold
    // once this returns. This is the first point at which get_CoreWebView2 can be called, so
    // settings and event handlers are normally set up from here, before the first Navigate.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    // The decision has to be made before returning. These arguments offer no deferral, so a
    // put_Cancel made later comes too late.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    // Runs for failed navigations as well as successful ones, so being called is no proof that the
    // page loaded.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    // The runtime acts on the arguments when this returns, unless the handler took a deferral from
    // them first.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
    // Set the path, Cancel and Handled before returning, or take a deferral. To follow the
    // download afterwards, get the operation from args and keep a reference to it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    // The message content is chosen by whichever page is loaded, so a handler should compare
    // get_Source with the address it expects before acting on it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    // A failure of the browser process leaves the objects of this web view unusable, so read the
    // kind before calling anything on sender.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// The result is JSON: "null" for undefined or a thrown exception.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    // The string is an input parameter and stays the runtime's: copy it if it is needed later, and
    // do not free it. Text results keep their JSON quotes, so a script that evaluates to the
    // string ok arrives as four characters, "ok", and 1 + 1 arrives as 2.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};

// The result is the script's id; the script is in force only once this has run.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    // The id is borrowed too. Copy it here if the script is ever to be taken out again, because
    // RemoveScriptToExecuteOnDocumentCreated accepts nothing else to name it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};

// A download's state changed: ask the operation for get_State and get_InterruptReason.
struct ICoreWebView2StateChangedEventHandler : IUnknown {
    // The second argument is a plain IUnknown with nothing to read, so the new state comes from
    // sender. One handler object can therefore serve several downloads.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};

struct ICoreWebView2BytesReceivedChangedEventHandler : IUnknown {
    // Can run many times during one download. Read the counters from sender each time and do not
    // add anything up, since get_BytesReceived is already the running total.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2DownloadOperation* sender, IUnknown* args) = 0;
};

// The host's own object, handed to environment creation. The runtime may ask it for the newer options
// interfaces; a host that has only this one answers E_NOINTERFACE.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    // Here the roles are reversed: the host fills in the string and the runtime frees it. It must
    // be allocated with CoTaskMemAlloc for each call; a literal or a pointer into a member string
    // would be freed wrongly.
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    // The setters exist because the interface has them. Leaving one out of the declaration would
    // move the slots after it, and the runtime would then call the wrong method.
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    // The oldest runtime version the host can work with, which the runtime checks itself against.
    // It does not choose among installed versions.
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// Not derived from the first options interface: an IUnknown of its own.
struct ICoreWebView2EnvironmentOptions2 : IUnknown {
    // TRUE asks that no other process share the user data folder. A second process that tries to
    // create an environment on the same folder then fails, so this affects running two copies of
    // the program.
    virtual HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) = 0;
};

// Owns the link to the browser process and is the factory for controllers. Creation is
// asynchronous: the HRESULT returned says whether the request was accepted, while the controller
// or the real failure arrives in the handler, which needs the thread's message loop running.
struct ICoreWebView2Environment : IUnknown {
    // The web view adds its child window to parentWindow before this returns.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                                LPCWSTR reasonPhrase, LPCWSTR headers,
                                                                IUnknown** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;
    // All add_ methods work alike: token is filled in by the call and is the key for the matching
    // remove_. A token belongs to the event and the object that issued it and must not be used
    // with another.
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown* eventHandler,
                                                                     EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};

// Stands for the web view as a window in the host: position, visibility, focus, zoom and lifetime.
// The page itself is behind get_CoreWebView2. Slots 0 to 2 are IUnknown's and the 23 methods here
// take 3 to 25, a count on which the derived interfaces build.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;
    // Separate from the visibility of the parent window. A host that hides or minimises its window
    // should pass FALSE, so that the page can stop drawing, and TRUE when the window returns.
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
    // A RECT holds edges, not a size. A view that fills an 800 by 600 client area has bounds {0,
    // 0, 800, 600}, and one that starts 40 down has {0, 40, 800, 600}, which is 560 high.
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    // Relative to the parent window.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    // 1.0 is 100 percent. The user can change it with Ctrl and the mouse wheel, so it may differ
    // from the value last put.
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
    // IUnknown is a placeholder for the real handler type. The runtime calls Invoke through the
    // documented interface, so before this event is used its handler has to be declared and named
    // here; an arbitrary object would be called through the wrong slot.
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* eventHandler,
                                                            EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
    // Applies both values in one step, which avoids a layout at the new size with the old zoom in
    // between.
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;
    // Needed when the host window receives focus, since the keyboard does not pass to the page by
    // itself. The reason decides which element is chosen.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    // The opposite direction of MoveFocus: raised when tabbing runs past the last or first element
    // of the page and focus should go back to the host's controls.
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* eventHandler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* eventHandler,
                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* eventHandler,
                                                                EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
    // Bounds are relative to the parent, so moving the top-level window does not change them. The
    // host has to report the move, from WM_MOVE for example, or popups and accessibility positions
    // belonging to the page can stay at the old place.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    // Synchronous; releases every event handler.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // Returns a reference that the caller must release. Fetch it before Close, because a closed
    // controller no longer gives access to the web view.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

// Deriving from the first controller puts the new methods directly after its slots: 3 for IUnknown
// plus 23 gives slot 26 for get_DefaultBackgroundColor. Adding or dropping a method in the base
// would shift this interface and the next one as well.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) = 0;
    // Only an alpha of 0 or 255 is accepted; anything else is E_INVALIDARG.
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0;
};

// Begins at slot 28, after the two colour methods, and carries the DPI handling. A host that does
// its own scaling uses the scale, the monitor detection and the bounds mode together, because each
// changes what the others mean.
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
    // The ratio to 96 DPI: a monitor at 144 DPI has the scale 144 / 96 = 1.5. It is independent of
    // the zoom factor, and both enlarge the page.
    virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;
    // While this is TRUE the runtime follows the monitor and replaces the scale itself. Put FALSE
    // before setting a scale of the host's own, or the value is lost when the window moves to a
    // monitor with another DPI.
    virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(IUnknown* eventHandler,
                                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* boundsMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE boundsMode) = 0;
};

// One settings object belongs to one web view. A change takes effect with the next navigation and
// not in the page already showing, so the settings must be in place before the first Navigate.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;
    // Governs both directions. With FALSE the page cannot post to the host, and the host's
    // PostWebMessage calls fail, so a program that talks to its page must leave it on.
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) = 0;
    // With FALSE the runtime shows no alert, confirm or prompt of its own, and it raises
    // ScriptDialogOpening so that the host can answer instead.
    virtual HRESULT STDMETHODCALLTYPE
    put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;
    // Covers opening the tools from the context menu and the keyboard. It is separate from the
    // context menu switch below, which removes the menu as a whole.
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    // When this is off, a failed navigation leaves a blank page, so the host has to show the
    // failure itself, from NavigationCompleted.
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};

// Reached by QueryInterface from ICoreWebView2Settings. The string from get_UserAgent has to be
// freed by the caller, while the one passed to put_UserAgent stays the caller's.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) = 0;
    // An empty value leaves the user agent as it is.
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) = 0;
};

// Turns off browser shortcuts such as Ctrl+P, Ctrl+F and F5. Editing keys such as Ctrl+C and
// Ctrl+V, and movement keys, go on working, so this does not take the keyboard away from the page.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) = 0;
};

// The page side of the web view. Its 58 methods occupy slots 3 to 60, which fixes where the
// numbered interfaces below begin. Calls that load or run something return before it has happened;
// the outcome arrives in an event or a completion handler on the same thread, so waiting for it
// must not stop the message loop.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    // Needs a full URI with its scheme. S_OK means the request was taken; whether the page loaded
    // is told by NavigationCompleted.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    // Meant for small documents: the content is limited to 2 MB. The page has no address of its
    // own to resolve relative links against.
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
    // Register before the first Navigate, or the first page passes without a check. This event is
    // for the top-level document; navigations inside frames have the separate event declared
    // below.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* eventHandler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* eventHandler,
                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* eventHandler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
    // Pairs with NavigationStarting through the navigation id, since a new navigation can begin
    // before the previous one has reported its end.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown* eventHandler,
                                                                  EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* eventHandler,
                                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* eventHandler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* eventHandler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
    // Runs in every new document, before its own scripts.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    // Stops the script for documents created from now on. It does not undo what the script has
    // already done in the current page.
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    // Runs once, in the document showing at the time, unlike the script registered above. Code
    // that must be present on every page therefore belongs there, because a navigation discards
    // whatever this one set up.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    // The stream receives the picture asynchronously, so it must stay alive until the handler has
    // run.
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(INT32 imageFormat, IStream* imageStream,
                                                     IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    // Both go to the top-level document, asynchronously; a navigation first drops them.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
    // The text reaches the page as a string whatever it contains. Passing 42 here gives the page
    // the string "42", while PostWebMessageAsJson parses the same text and gives the number 42;
    // text that is not valid JSON has to go through this one.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
    // The way in for window.chrome.webview.postMessage. Register it before navigating, because a
    // message posted while there is no handler is not kept for later.
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
        ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                                                                 IUnknown* handler) = 0;
    // The process can outlive Close for a short time and keeps the user data folder in use
    // meanwhile. Code that deletes or reuses the folder can wait for this process to end.
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName,
                                                                       IUnknown** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // Without a handler, window.open and links with a new target open a window that the host does
    // not control.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
        ICoreWebView2NewWindowRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* eventHandler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    // Makes a host object callable from page scripts, subject to the AreHostObjectsAllowed
    // setting. The page then reaches native code, so it matters which documents are loaded.
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown* eventHandler,
                                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;
    // Registering the handler is not enough: the event is raised for requests that match a filter
    // added with AddWebResourceRequestedFilter.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(IUnknown* eventHandler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, INT32 resourceContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                                       INT32 resourceContext) = 0;
    // Raised when the page calls window.close. Nothing closes by itself; the host decides what to
    // do with its window.
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown* eventHandler,
                                                               EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};

// Starts at slot 61, after the 3 of IUnknown and the 58 of ICoreWebView2, and ends at slot 67.
struct ICoreWebView2_2 : ICoreWebView2 {
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(IUnknown* eventHandler,
                                                                      EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown* eventHandler,
                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown** cookieManager) = 0;
    // Gives back the environment that created this web view, with a reference to release, so code
    // that holds only a web view can create another controller in the same environment.
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};

// Occupies slots 68 to 72.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    // Works on a hidden web view, so put_IsVisible(FALSE) has to come first. Making the view
    // visible again also resumes it.
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) = 0;
    // Lets local files be loaded under an ordinary host name, so that pages get a normal web
    // origin instead of a file address. Set the mapping before navigating to that name.
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath,
                                                                        INT32 accessKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) = 0;
};

// Takes slots 73 to 76 and is declared for add_DownloadStarting, which sits at slot 75. The
// interfaces between it and ICoreWebView2 have to be complete for that number to come out right,
// even where none of their own methods is called.
struct ICoreWebView2_4 : ICoreWebView2_3 {
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(IUnknown* eventHandler,
                                                       EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
    // A runtime without this interface still downloads, using its own dialog and folder, so a
    // failed QueryInterface means the host has no say in downloads and not that there are none.
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(
        ICoreWebView2DownloadStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;
};

// Lets a handler finish its work after returning; the runtime waits for Complete.
struct ICoreWebView2Deferral : IUnknown {
    // Call it on every path, including errors and a cancelled dialog, because the held operation
    // otherwise stays pending. Set the results on the event arguments first: they are read when
    // this is called.
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

// Navigation waits until every handler has returned; put_Cancel(TRUE) stops it.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
    // A server redirect raises the event again with the new address and the same navigation id, so
    // a check on the address has to run each time and not just for the first one.
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** requestHeaders) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    // The same number comes back in the completed arguments. Keep the latest one to tell the end
    // of the current navigation from that of one it replaced.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

// Read get_IsSuccess first, then the status if it is FALSE. An answer such as HTTP 404 counts as
// unsuccessful although the server was reached, so failure does not mean the machine is offline.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};

// Neither Handled nor NewWindow set: a popup opens. Handled alone: no window opens.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    // Supplies a web view in which the runtime opens the requested page. It has to come from the
    // same environment and must not have been navigated yet, which is why creating one for the
    // purpose needs a deferral.
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    // FALSE means a script asked for the window with no click or key press behind it, which is the
    // usual sign of an unwanted popup.
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
    // Take it before returning from Invoke, and keep the arguments referenced too, since the
    // answer is written to them before Complete. The page that asked for the window waits in the
    // meantime.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(IUnknown** value) = 0;
};

// put_Cancel(TRUE) saves nothing; put_ResultFilePath takes an absolute path, overwrites a file there
// and makes a missing folder; put_Handled(TRUE) hides the runtime's own download dialog.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
    // The returned operation outlives the event. Keep the reference and add its StateChanged
    // handler during the event, so that an early change of state is not missed.
    virtual HRESULT STDMETHODCALLTYPE
    get_DownloadOperation(ICoreWebView2DownloadOperation** downloadOperation) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    // Holds the path the runtime has chosen, with a file name taken from the response. A host can
    // keep that name and change just the folder.
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    // Allows a file dialog to run after Invoke has returned. If the user cancels it,
    // put_Cancel(TRUE) and then Complete.
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};

// The live object for one download. The host reads the figures and the state from it when an event
// arrives, and can pause, resume or cancel through it. Remove the handlers when the state is
// final, as a handler that refers back to the operation can keep both alive.
struct ICoreWebView2DownloadOperation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(
        ICoreWebView2BytesReceivedChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_EstimatedEndTimeChanged(IUnknown* eventHandler,
                                                                  EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_EstimatedEndTimeChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* contentDisposition) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* mimeType) = 0;
    // -1 when the server gave no size, so test for a positive value before dividing. With 50
    // received of 200 the progress is 50 * 100 / 200 = 25 percent; with -1 just the received count
    // can be shown. The type is 64-bit because downloads can exceed 4 GB.
    virtual HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* totalBytesToReceive) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* bytesReceived) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EstimatedEndTime(LPWSTR* estimatedEndTime) = 0;
    // Ask here for the final location, as the path seen in the starting event may have been
    // replaced since. The file is complete once the state is COMPLETED.
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* downloadState) = 0;
    // Means something when the state is INTERRUPTED and is NONE otherwise.
    virtual HRESULT STDMETHODCALLTYPE
    get_InterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* interruptReason) = 0;
    // Ends in the INTERRUPTED state with USER_CANCELED, so the state handler also runs for a
    // cancellation the host made itself and should not report it as an error.
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    // Also shows up as INTERRUPTED, with USER_PAUSED, so cleaning up on every interruption would
    // throw away a download that can go on.
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume() = 0;
    // Ask before Resume: not every interruption can be continued, for instance when the server
    // does not support ranges.
    virtual HRESULT STDMETHODCALLTYPE get_CanResume(BOOL* canResume) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // The address of the document that sent the message.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    // Works for any message. A posted string keeps its quotes and escapes, so the string hi
    // arrives here as "hi" with the quotes, while TryGetWebMessageAsString gives the bare two
    // characters.
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* webMessageAsJson) = 0;
    // E_INVALIDARG when the message is not a string.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* webMessageAsString) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    // Gives just the kind, which is enough to choose between reloading the page and building a new
    // environment and controller.
    virtual HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* processFailedKind) = 0;
};

// The entry point of the runtime's EBWebView\x64\EmbeddedBrowserWebView.dll, which the loader calls in
// place of Microsoft's loader library. Undocumented: its shape is the one every known loader uses, and
// the meaning of the first argument is unknown (all of them pass true). runtimeType is 0 for the
// installed runtime, 1 for a fixed-version folder (WebView2RuntimeKind).
using CreateWebViewEnvironmentWithOptionsInternalFunction = HRESULT(STDMETHODCALLTYPE*)(
    bool unknown, INT32 runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
// A narrow string because GetProcAddress takes export names as char, matched exactly and with
// regard to case. The address it returns has no type, so the cast to the function type above is
// the sole statement of the signature, and a mistake there would show at run time and not when
// compiling.
inline constexpr char create_webview_environment_export[] = "CreateWebViewEnvironmentWithOptionsInternal";
