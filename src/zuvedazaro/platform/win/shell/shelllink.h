// Shell links: .lnk files in the Windows shell-link binary format, and the shell-link object
// that reads, changes, resolves and writes them through IShellLinkA and IPersistFile.
//
// A link file is a 0x4C-byte header (class 00021401-0000-0000-C000-000000000046), then, as
// its flags say, the target's item identifier list, the link information (the target's local
// path, or its share and the path below it), the strings (description, relative path,
// working folder, arguments, icon file; each a 16-bit count of UTF-16 units, or of ANSI
// bytes in an old link), and extra data blocks up to a terminal block. Link files come from
// outside: the reader checks every size, offset and count against its block and the file,
// and never loops (see ParseShellLink).
//
// The writer emits the header (the target's attributes, times and size from the file layer,
// 0 for a missing target), the item list only when one was set, link information for a
// drive path (volume: fixed drive, a serial number per drive letter, no label; the path in the
// ANSI code page, with a UTF-16 copy when it is not plain ASCII) or for a share,
// Unicode strings, the extra blocks of a loaded link that do not describe the target or the
// icon in a second way, and the terminal block. The object never shows anything, never
// searches the disk, never touches the network and never starts a program: Resolve only
// asks the file layer whether the target (or the relative path from the link's folder)
// exists, and an unmapped "\\server\share" name is simply missing there.
//
// That object is the Linux one. On Windows the object behind IShellLinkA and IPersistFile is
// the system's (CLSID_ShellLink through IShellLinkW), so the link files are the system's own
// and its answers are the system's; the library turns text between its ANSI code page and
// UTF-16 and item lists between the shell allocator's handles and the system's lists, and
// Resolve never shows a window, searches or tracks (SLR_NO_UI, SLR_NOSEARCH, SLR_NOTRACK are
// always added). The format functions below (ParseShellLink, BuildShellLink, the item lists)
// are the library's own on both systems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/win/files/files_time.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/shell/com.h"

namespace zuv::win {

// {000214EE-0000-0000-C000-000000000046}
inline constexpr IID IID_IShellLinkA{0x000214EE, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {0000010B-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersistFile{0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Link flags of the header (offset 0x14).
inline constexpr uint32_t SLDF_HAS_ID_LIST = 0x1;
inline constexpr uint32_t SLDF_HAS_LINK_INFO = 0x2;
inline constexpr uint32_t SLDF_HAS_NAME = 0x4;
inline constexpr uint32_t SLDF_HAS_RELPATH = 0x8;
inline constexpr uint32_t SLDF_HAS_WORKINGDIR = 0x10;
inline constexpr uint32_t SLDF_HAS_ARGS = 0x20;
inline constexpr uint32_t SLDF_HAS_ICONLOCATION = 0x40;
inline constexpr uint32_t SLDF_UNICODE = 0x80;
inline constexpr uint32_t SLDF_FORCE_NO_LINKINFO = 0x100;
inline constexpr uint32_t SLDF_HAS_EXP_SZ = 0x200;
inline constexpr uint32_t SLDF_HAS_DARWINID = 0x1000;
inline constexpr uint32_t SLDF_HAS_EXP_ICON_SZ = 0x4000;

// The link hotkey (header offset 0x40): the virtual-key code in the low byte, these modifier
// flags in the high byte. Its own encoding: not the RegisterHotKey modifier set, not the
// hotkey word of the key-name functions.
inline constexpr uint8_t HOTKEYF_SHIFT = 0x01;
inline constexpr uint8_t HOTKEYF_CONTROL = 0x02;
inline constexpr uint8_t HOTKEYF_ALT = 0x04;
inline constexpr uint8_t HOTKEYF_EXT = 0x08;

// The show commands a link can hold (header offset 0x3C); any other value reads as normal.
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_SHOWMINNOACTIVE = 7;
// SW_SHOWMAXIMIZED and SW_SHOWMINNOACTIVE as they are, SW_SHOWNORMAL for anything else.
int32_t LinkShowCommand(int32_t ShowCommand) noexcept;

// Resolve flags. SLR_UPDATE saves a changed link to its file; SLR_NOUPDATE wins over it. The
// others ask for what this object never does anyway (no window, no search, no tracking).
inline constexpr DWORD SLR_NO_UI = 0x1;
inline constexpr DWORD SLR_ANY_MATCH = 0x2;
inline constexpr DWORD SLR_UPDATE = 0x4;
inline constexpr DWORD SLR_NOUPDATE = 0x8;
inline constexpr DWORD SLR_NOSEARCH = 0x10;
inline constexpr DWORD SLR_NOTRACK = 0x20;

// GetPath flags. Paths are never expanded from environment variables and a link holds one
// form of its target, so only SLGP_SHORTPATH changes the answer (the 8.3 form of an existing
// target).
inline constexpr DWORD SLGP_SHORTPATH = 0x1;
inline constexpr DWORD SLGP_UNCPRIORITY = 0x2;
inline constexpr DWORD SLGP_RAWPATH = 0x4;

inline constexpr DWORD STGM_READ = 0;

// The largest link file Load reads; a larger file is no link.
inline constexpr int64_t kMaxLinkFileSize = 16 * 1024 * 1024;

// A link file's content.
struct ShellLinkData {
  uint32_t LinkFlags = 0;  // as read; the writer sets the presence bits and SLDF_UNICODE itself
  uint32_t FileAttributes = 0;
  FILETIME CreationTime;
  FILETIME AccessTime;
  FILETIME WriteTime;
  uint32_t FileSize = 0;  // low 32 bits of the target's size
  int32_t IconIndex = 0;
  int32_t ShowCommand = SW_SHOWNORMAL;
  uint16_t HotKey = 0;
  std::string IDList;   // the item list with its terminator; empty when the link has none
  std::u16string Path;  // the target: from the link information, else from the item list
  std::u16string Description;
  std::u16string RelativePath;
  std::u16string WorkingDirectory;
  std::u16string Arguments;
  std::u16string IconLocation;
  std::vector<std::string> ExtraBlocks;  // whole extra data blocks (size and signature too)
};

// Reads a link file's bytes into Out. False, with Error naming the fault, when the bytes are
// not a well-formed link: a header size other than 0x4C or another class; an item list, link
// information, string or extra block that runs past its block or the file; an item size of 1;
// an extra block size of 4 to 7; an offset outside the link information; a string there
// without its NUL. An item size of 0 ends the item list, an extra block size below 4 the
// extra data (so does the end of the file), and blocks of unknown signature are skipped by
// their size. Out is filled only on success.
bool ParseShellLink(std::string_view Bytes, ShellLinkData& Out, std::string& Error);
// Reads the link file Name (a Windows name, in the ANSI code page) through the file layer
// into Out: S_OK; HRESULT_FROM_WIN32 of the file layer's error when it cannot be read; E_FAIL,
// with Error saying why, when it is larger than kMaxLinkFileSize or ParseShellLink refuses it.
HRESULT ReadShellLinkFile(const std::string& Name, ShellLinkData& Out, std::string& Error);
// The bytes of Link as the writer above emits them; false when a string, the path or the
// item list is too long for its 16-bit count (Out is then unchanged).
bool BuildShellLink(const ShellLinkData& Link, std::string& Out);
// The file-system path an item list names: a My Computer root item (or none), a drive item,
// then folder and file items, each with its long name when its extension block has one.
// Nothing when the list names anything else or is malformed.
std::optional<std::u16string> ItemListPath(std::string_view IDList);
// The item list (with its terminator) that names the drive path Path ("C:\dir\file"): the My
// Computer root item, the drive item, then a file item per component with its 8.3 name (the
// short-name alias where the entry exists) and its long name in an extension block, so that
// ItemListPath gives Path back. Nothing when Path is no full drive path or a component is
// too long for an item.
std::optional<std::string> ItemListFromPath(std::u16string_view Path);
// The item list of a virtual folder: one root item of the class Clsid.
std::string VirtualItemList(const CLSID& Clsid);

// The shell-link object's interface in the ANSI code page. Getters copy at most cch - 1 bytes
// and a NUL (E_INVALIDARG for a null buffer or a cch below 1), never cutting a character of
// the code page in two; setters take NUL-terminated text (E_INVALIDARG for null, or for text
// longer than the 65535 UTF-16 units a link can hold).
class IShellLinkA : public rtl::IInterface {
 public:
  // The target's full path; S_FALSE with "" when the link has none. pfd, when given, gets
  // the target's attributes, times, size and name as the link records them.
  virtual HRESULT GetPath(char* pszFile, int32_t cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
  // A new list in the shell allocator for the caller to free; S_FALSE and 0 when the link has
  // none (E_POINTER for a null ppidl).
  virtual HRESULT GetIDList(LPITEMIDLIST* ppidl) = 0;
  // Takes a copy of the list as the target, with the path it names (none for a list that
  // names no file-system object). E_INVALIDARG, changing nothing, for 0, an unknown or a freed
  // handle, or a list too long for a link.
  virtual HRESULT SetIDList(LPITEMIDLIST pidl) = 0;
  virtual HRESULT GetDescription(char* pszName, int32_t cch) = 0;
  virtual HRESULT SetDescription(const char* pszName) = 0;
  virtual HRESULT GetWorkingDirectory(char* pszDir, int32_t cch) = 0;
  virtual HRESULT SetWorkingDirectory(const char* pszDir) = 0;
  virtual HRESULT GetArguments(char* pszArgs, int32_t cch) = 0;
  virtual HRESULT SetArguments(const char* pszArgs) = 0;
  // E_POINTER for a null output pointer.
  virtual HRESULT GetHotkey(uint16_t* pwHotkey) = 0;
  virtual HRESULT SetHotkey(uint16_t wHotkey) = 0;
  virtual HRESULT GetShowCmd(int32_t* piShowCmd) = 0;
  // Stored as LinkShowCommand gives it.
  virtual HRESULT SetShowCmd(int32_t iShowCmd) = 0;
  // piIcon is optional.
  virtual HRESULT GetIconLocation(char* pszIconPath, int32_t cch, int32_t* piIcon) = 0;
  virtual HRESULT SetIconLocation(const char* pszIconPath, int32_t iIcon) = 0;
  // The file (normally the link itself) from whose folder the relative path to the target is
  // computed when the link is saved or resolved; "" removes the relative path. The path must
  // share the target's drive or share, or no relative path is stored.
  virtual HRESULT SetRelativePath(const char* pszPathRel, DWORD dwReserved) = 0;
  // S_OK when the target exists in the file layer, else when the relative path from the
  // folder of the link's file does (the target then becomes that path); otherwise
  // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND). With SLR_UPDATE a link that changed since it
  // was loaded or saved is then saved to its file in one atomic step, and a failed save is
  // the result. hwnd is never used.
  virtual HRESULT Resolve(intptr_t hwnd, DWORD fFlags) = 0;
  // Sets the target to the full form of pszFile ("" removes it) and drops an item list and a
  // loaded relative path that named another target. E_INVALIDARG for a name that cannot be
  // a path.
  virtual HRESULT SetPath(const char* pszFile) = 0;

 protected:
  ~IShellLinkA() = default;
};

// Loading from and saving to a file. Names are UTF-16 and reach the file layer in the ANSI
// code page.
class IPersistFile : public rtl::IInterface {
 public:
  // S_OK when the link changed since it was loaded or last saved to its file, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  // Replaces the object's content with the link in pszFileName, which becomes its file.
  // HRESULT_FROM_WIN32 of the file layer's error when the file cannot be read, E_FAIL when it
  // is no link (larger than kMaxLinkFileSize, or ParseShellLink refuses it); the object is
  // unchanged then. dwMode is not used (the file is only read).
  virtual HRESULT Load(const char16_t* pszFileName, DWORD dwMode) = 0;
  // Writes the link to pszFileName (null: to its own file; E_INVALIDARG when it has none)
  // through the atomic whole-file write. With fRemember, or a null name, that file becomes the
  // link's own and the link counts as unchanged. HRESULT_FROM_WIN32 of the write's error
  // when it fails; the file is then as it was.
  virtual HRESULT Save(const char16_t* pszFileName, BOOL fRemember) = 0;

 protected:
  ~IPersistFile() = default;
};

// A new shell-link object's interface riid (IShellLinkA, IPersistFile or IInterface) with a
// reference for the caller; E_NOINTERFACE otherwise. CoCreateInstance serves CLSID_ShellLink
// with it.
HRESULT CreateShellLinkObject(const IID& riid, void** ppv);

}  // namespace zuv::win
