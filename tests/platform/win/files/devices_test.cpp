/*
 * Checks opening a disk device by name and sending it SMART requests through DeviceIoControl. On
 * Windows the requests go to an ordinary file's handle and must fail. Elsewhere a test sets the
 * identify data, opens a device name through Open, fills a request with Command and checks the
 * reply or the error code. The identify data outlives a test, so the Disk fixture clears it before
 * and after each one.
 */
#include "zuvedazaro/platform/win/files/devices.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "zuvedazaro/platform/win/files/files.h"

#ifdef _WIN32
#include "platform/win/files/testfolder.h"
#else
#include <stdlib.h>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"
#endif

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// On Windows the requests go to the system's drivers: a disk file's driver knows no SMART
// request, and the library's own checks come first.
TEST(Devices, RequestsGoToTheSystemsDriver) {
  test::TestFolder folder;
  folder.Put("plain.bin", "x");
  const HANDLE file = CreateFileA(folder.Name("plain.bin").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  uint8_t out[kSmartReplySize] = {};
  // Starts away from 0, so the check below shows that the failing call wrote the count.
  DWORD done = 99;
  EXPECT_FALSE(DeviceIoControl(file, SMART_GET_VERSION, nullptr, 0, out, sizeof out, &done,
                               nullptr));
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(done, 0u);
  // Only the address matters: a non-null last argument must be refused with
  // ERROR_INVALID_PARAMETER.
  int overlapped = 0;
  EXPECT_FALSE(DeviceIoControl(file, SMART_GET_VERSION, nullptr, 0, out, sizeof out, &done,
                               &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(file);
  EXPECT_FALSE(DeviceIoControl(0, SMART_GET_VERSION, nullptr, 0, out, sizeof out, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
#else
// The device table and its stand-in disk are the Linux side's.

class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZUV_DISK_SERIAL");
    SetDiskIdentifyData(std::nullopt);
  }
  void TearDown() override { SetDiskIdentifyData(std::nullopt); }
  static HANDLE Open(const char* Name, DWORD Access, DWORD Disposition) {
    return CreateFileA(Name, Access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, Disposition, 0,
                       0);
  }
  // Builds the request that the tests expect to succeed; BadRequestsFail then spoils it. The array
  // reference fixes the size at compile time, so the loop clears the whole block. Byte 1 set to
  // 0x02 above a zero byte 0 reads as 0x0200 in little-endian order, 512, the data size the reply
  // reports.
  static void Command(uint8_t (&C)[kSmartCommandSize]) {
    for (auto& b : C) b = 0;
    C[1] = 0x02;
    C[5] = 1;
    C[6] = 1;
    C[9] = 0xA0;
    C[10] = ID_CMD;
  }
};

TEST_F(Disk, WithoutIdentifyDataTheDevicesAreMissingAndNothingIsCreated) {
  zuv::test::TempDrive drive;
  RegisterDiskDevices();
  for (const char* name : {"\\\\.\\PhysicalDrive0", "\\\\.\\SMARTVSD", "\\\\.\\physicaldrive0"}) {
    EXPECT_EQ(Open(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << name;
    // CREATE_NEW would make a file if the device name fell through to the file system, and the
    // entry count below would show it.
    EXPECT_EQ(Open(name, 0, CREATE_NEW), INVALID_HANDLE_VALUE) << name;
  }
  EXPECT_EQ(Open("\\\\.\\PhysicalDrive1", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  size_t entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(drive.Folder())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 0u) << "no file was made for a device name";
}

TEST_F(Disk, TheIdentifyRequestAnswersFromTheSetting) {
  ASSERT_TRUE(SetDiskIdentifyData(MakeIdentifyData("  SN-42  ")));
  OwnedHandle h(Open("\\\\.\\SMARTVSD", 0, CREATE_NEW));
  ASSERT_TRUE(h.Valid());
  uint8_t cmd[kSmartCommandSize];
  Command(cmd);
  // Four bytes longer than a reply, so the count checked below must be the bytes written and not
  // the buffer's size.
  uint8_t reply[kSmartReplySize + 4];
  DWORD n = 0;
  ASSERT_TRUE(DeviceIoControl(h.Get(), SMART_RCV_DRIVE_DATA, cmd, sizeof cmd, reply, sizeof reply,
                              &n, nullptr));
  EXPECT_EQ(n, kSmartReplySize);
  // The size is little-endian: bytes 0x00 and 0x02 give 0x200, or 512. The identify data itself
  // starts at offset 16.
  EXPECT_EQ(reply[0] | (reply[1] << 8), 512);
  EXPECT_EQ(std::vector<uint8_t>(reply + 16, reply + 16 + 512), *DiskIdentifyData());
}

TEST_F(Disk, BadRequestsFail) {
  ASSERT_TRUE(SetDiskIdentifyData(MakeIdentifyData("X")));
  OwnedHandle h(Open("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  ASSERT_TRUE(h.Valid());
  uint8_t cmd[kSmartCommandSize];
  uint8_t reply[kSmartReplySize];
  DWORD n = 7;
  // Each row spoils one thing in a valid request: Offset and Value replace a command byte, while
  // Offset -1 leaves the command alone so that a size or the code is at fault.
  struct Case {
    int Offset;
    uint8_t Value;
    DWORD InSize, OutSize, Code, Error;
  } cases[] = {
      {-1, 0, kSmartCommandSize, kSmartReplySize - 1, SMART_RCV_DRIVE_DATA,
       ERROR_INSUFFICIENT_BUFFER},
      {10, 0xA1, kSmartCommandSize, kSmartReplySize, SMART_RCV_DRIVE_DATA,
       ERROR_INVALID_PARAMETER},
      {12, 1, kSmartCommandSize, kSmartReplySize, SMART_RCV_DRIVE_DATA, ERROR_INVALID_PARAMETER},
      {1, 0, kSmartCommandSize, kSmartReplySize, SMART_RCV_DRIVE_DATA, ERROR_INVALID_PARAMETER},
      {-1, 0, 12, kSmartReplySize, SMART_RCV_DRIVE_DATA, ERROR_INVALID_PARAMETER},
      {-1, 0, kSmartCommandSize, kSmartReplySize, 0x12345, ERROR_INVALID_FUNCTION},
  };
  for (const Case& c : cases) {
    // Rebuilt for each row, so a byte spoiled by the row before cannot cause the failure.
    Command(cmd);
    if (c.Offset >= 0) cmd[c.Offset] = c.Value;
    EXPECT_FALSE(DeviceIoControl(h.Get(), c.Code, cmd, c.InSize, reply, c.OutSize, &n, nullptr));
    EXPECT_EQ(GetLastError(), c.Error) << c.Offset;
    EXPECT_EQ(n, 0u);
  }
  // The command is valid again, so below only the missing input and then the unknown handle are at
  // fault.
  Command(cmd);
  EXPECT_FALSE(DeviceIoControl(h.Get(), SMART_RCV_DRIVE_DATA, nullptr, 0, reply, sizeof reply, &n,
                               nullptr));
  EXPECT_FALSE(DeviceIoControl(12345, SMART_RCV_DRIVE_DATA, cmd, sizeof cmd, reply, sizeof reply,
                               &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  uint8_t version[24];
  EXPECT_TRUE(DeviceIoControl(h.Get(), SMART_GET_VERSION, nullptr, 0, version, sizeof version, &n,
                              nullptr));
  EXPECT_EQ(version[0], 1);
}

TEST_F(Disk, AnOpenDeviceKeepsTheDataItWasOpenedWith) {
  ASSERT_TRUE(SetDiskIdentifyData(MakeIdentifyData("FIRST")));
  OwnedHandle h(Open("\\\\.\\PhysicalDrive0", GENERIC_READ, OPEN_EXISTING));
  ASSERT_TRUE(h.Valid());
  // Cleared after the open: the request must answer from what the handle kept, so FIRST still
  // comes back.
  SetDiskIdentifyData(std::nullopt);
  uint8_t cmd[kSmartCommandSize];
  Command(cmd);
  uint8_t reply[kSmartReplySize];
  DWORD n = 0;
  ASSERT_TRUE(DeviceIoControl(h.Get(), SMART_RCV_DRIVE_DATA, cmd, sizeof cmd, reply, sizeof reply,
                              &n, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(reply + 16, reply + 16 + 512), MakeIdentifyData("FIRST"));
}

#endif

}  // namespace
}  // namespace zuv::win
