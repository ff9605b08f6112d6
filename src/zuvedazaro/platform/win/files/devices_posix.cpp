#include "zuvedazaro/platform/win/files/devices.h"

#include <cstring>
#include <vector>

#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace zuv::win {

namespace {

// The first disk as its identify data was when it was opened.
class DiskDevice : public KernelObject {
 public:
  explicit DiskDevice(std::vector<uint8_t> Identify) : identify_(std::move(Identify)) {}
  const std::vector<uint8_t>& Identify() const noexcept { return identify_; }

 private:
  std::vector<uint8_t> identify_;
};

std::shared_ptr<KernelObject> OpenDisk(DWORD /*DesiredAccess*/) {
  auto data = DiskIdentifyData();
  if (!data) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return std::make_shared<DiskDevice>(std::move(*data));
}

uint32_t Read32(const uint8_t* P) {
  return P[0] | (uint32_t{P[1]} << 8) | (uint32_t{P[2]} << 16) | (uint32_t{P[3]} << 24);
}

void Write32(uint8_t* P, uint32_t V) {
  for (int i = 0; i < 4; ++i) P[i] = static_cast<uint8_t>(V >> (8 * i));
}

BOOL Fail(DWORD Error) {
  SetLastError(Error);
  return FALSE;
}

const bool g_registered = (RegisterDiskDevices(), true);

}  // namespace

void RegisterDiskDevices() {
  RegisterDevice("PhysicalDrive0", OpenDisk);
  RegisterDevice("SMARTVSD", OpenDisk);
}

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, const void* lpInBuffer,
                     DWORD nInBufferSize, void* lpOutBuffer, DWORD nOutBufferSize,
                     DWORD* lpBytesReturned, void* lpOverlapped) {
  (void)g_registered;
  if (lpBytesReturned != nullptr) *lpBytesReturned = 0;
  const auto disk = LookupHandleAs<DiskDevice>(hDevice);
  if (!disk) return FALSE;
  if (lpOverlapped != nullptr) return Fail(ERROR_INVALID_PARAMETER);
  auto* out = static_cast<uint8_t*>(lpOutBuffer);
  if (dwIoControlCode == SMART_GET_VERSION) {
    if (out == nullptr || nOutBufferSize < 24) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(out, 0, 24);
    out[0] = 1;     // version
    out[4] = 0x01;  // drive 0 present (bIDEDeviceMap)
    Write32(out + 8, 0x7);  // capabilities: ATA identify, ATAPI identify, SMART commands
    if (lpBytesReturned != nullptr) *lpBytesReturned = 24;
    return TRUE;
  }
  if (dwIoControlCode != SMART_RCV_DRIVE_DATA) return Fail(ERROR_INVALID_FUNCTION);
  const auto* in = static_cast<const uint8_t*>(lpInBuffer);
  if (in == nullptr || nInBufferSize < 13) return Fail(ERROR_INVALID_PARAMETER);
  const uint8_t command = in[4 + 6];
  const uint8_t drive = in[12];
  if (command != ID_CMD || drive != 0 || Read32(in) < 512) return Fail(ERROR_INVALID_PARAMETER);
  if (out == nullptr || nOutBufferSize < kSmartReplySize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memset(out, 0, kSmartReplySize);
  Write32(out, 512);
  std::memcpy(out + 16, disk->Identify().data(), 512);
  if (lpBytesReturned != nullptr) *lpBytesReturned = kSmartReplySize;
  return TRUE;
}

}  // namespace zuv::win
