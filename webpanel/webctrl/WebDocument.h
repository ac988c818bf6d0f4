// The document object of a web control: a loaded page or frame, read and changed
// through IPNWebDocument. Texts cross in the ANSI code page.
#pragma once

#include <memory>

#include "platform/web/WebEngine.h"
#include "webpanel/webctrl/PNWebCtrl.h"

namespace pnweb {

class WebDocument final : public IPNWebDocument {
 public:
  WebDocument(IPNWebCtrl* host, std::unique_ptr<plat::web::Document> page);

  char* GetTitle() override;
  int32_t GetFrameCount() override;
  IPNWebDocument* FindFrameByTitle(const char* title) override;
  IPNWebDocument* GetFrame(int32_t index) override;
  char* GetElementHtml(const char* name) override;
  void SetElementText(const char* name, const char* text) override;
  bool GetElementAttribute(const char* name, const char* attribute, pxcom::Variant* value) override;
  bool SetElementAttribute(const char* name, const char* attribute, pxcom::Variant value) override;
  void AttachUIHandler() override;
  void FreeString(char* text) override;
  void Release() override;

 private:
  ~WebDocument() = default;

  IPNWebCtrl* host_;
  std::unique_ptr<plat::web::Document> page_;
};

}  // namespace pnweb
