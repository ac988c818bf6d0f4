// Identity of the platform layer library.
namespace plat {
const char* layerName() {
  return "cvnplat";
}
}  // namespace plat
