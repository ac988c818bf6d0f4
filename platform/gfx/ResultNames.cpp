// Names of results, as error texts and language keys spell them.
#include "platform/gfx/GfxTypes.h"

namespace plat::gfx {

// Turns a result code into its Windows-style constant name through a switch. The texts are string
// literals, so callers must not free them, and a code without a case yields "Unknown" rather than
// null. Two cases with equal values would not compile.
const char* resultName(int32_t r) {
  switch (r) {
    case kOk:
      return "S_OK";
    case kFail:
      return "E_FAIL";
    case kOutOfMemory:
      return "E_OUTOFMEMORY";
    case kInvalidArg:
      return "E_INVALIDARG";
    case kOutOfVideoMemory:
      return "D3DERR_OUTOFVIDEOMEMORY";
    case kWrongTextureFormat:
      return "D3DERR_WRONGTEXTUREFORMAT";
    case kDeviceLost:
      return "D3DERR_DEVICELOST";
    case kDeviceNotReset:
      return "D3DERR_DEVICENOTRESET";
    case kNotAvailable:
      return "D3DERR_NOTAVAILABLE";
    case kInvalidCall:
      return "D3DERR_INVALIDCALL";
    case kInvalidData:
      return "D3DXERR_INVALIDDATA";
    case kSndNoDriver:
      return "DSERR_NODRIVER";
    case kSndAllocated:
      return "DSERR_ALLOCATED";
    case kSndBadFormat:
      return "DSERR_BADFORMAT";
    case kSndInvalidCall:
      return "DSERR_INVALIDCALL";
    default:
      return "Unknown";
  }
}

}  // namespace plat::gfx
