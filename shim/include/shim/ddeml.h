// Dynamic data exchange, client side, as far as programs talk to Program Manager: service and topic
// "PROGMAN", execute transactions of "[CreateGroup(name)]" and "[AddItem(command,title)]". The stand-in's
// Program Manager keeps each group as a folder under the Windows folder's "Start Menu\Programs" with a
// shortcut file an item, and puts each item in the desktop's menu as a ".desktop" entry under the user's
// data folder ($XDG_DATA_HOME/applications, default ~/.local/share/applications).
#pragma once

#include "shim/types.h"

SHIM_DECLARE_HANDLE(HCONV);
SHIM_DECLARE_HANDLE(HSZ);
SHIM_DECLARE_HANDLE(HDDEDATA);
using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ a, HSZ b, HDDEDATA data,
                                 ULONG_PTR d1, ULONG_PTR d2);
struct CONVCONTEXT;

constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr int CP_WINANSI = 1004;
constexpr UINT CF_TEXT = 1;
constexpr UINT XTYP_EXECUTE = 0x4050;
constexpr ULONG_PTR TIMEOUT_ASYNC = 0xFFFFFFFF;

UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ text);
// Null when no server answers for the service and topic.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT* context);
BOOL DdeDisconnect(HCONV conversation);
HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* data, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT command);
BOOL DdeFreeDataHandle(HDDEDATA data);
// An execute transaction: `data` is a data handle (size -1) or the command's bytes. Null when it failed.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD* result);
