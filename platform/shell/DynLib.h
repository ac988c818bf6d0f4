// Libraries loaded at run time by a Windows-style path, as LoadLibrary did. A name ending
// in ".dll" (any case) is looked for as the same name ending in ".so", so a program that
// asks for "Sidelamp.dll" finds "Sidelamp.so" beside it. Loading never shows anything;
// a failure leaves its reason in lastError().
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace plat {

class DynLib {
 public:
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;

  // Null when the file does not exist or cannot be loaded.
  static std::unique_ptr<DynLib> load(std::u16string_view winPath);
  // A library by its bare file name, searched as the system's loader searches: the
  // program's folder, then the current folder, then the system's libraries. Null when
  // none loads.
  static std::unique_ptr<DynLib> loadByName(std::u16string_view name);
  // The host file a Windows path names, ".dll" replaced by ".so"; empty when invalid.
  static std::string hostFile(std::u16string_view winPath);
  // Whether a library exists at that path (after the ".dll" mapping).
  static bool exists(std::u16string_view winPath);

  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;
  template <class Fn>
  Fn function(const char* name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }

  // Why the last load failed (the loader's text), for logs.
  static std::string lastError();

 private:
  explicit DynLib(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace plat
