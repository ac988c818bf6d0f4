// The update server of the launcher's tests on the HTTP fixture: the server list
// "servers2.set", each server's file list "clientup.lst" and its files, and the
// publisher's update page. Every file is published as the update server does, as a zip
// with one member; programs ("*.exe") as "*.ezp".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/cvn/engine/package/PatchEntry.h"
#include "tools/httpfixture/HttpFixture.h"
#include "tools/mkdata/MkData.h"

class UpdateSite {
 public:
  struct Server {
    int number;
    std::string name;
    std::string client;  // the [client] value ("" leaves it out)
    std::string update;  // the [update] value
  };
  struct File {
    std::string name;     // as listed: "\data\readme.txt"
    std::string content;  // what the server publishes
    bool deleted = false;
  };

  UpdateSite() { EXPECT_TRUE(http.start()) << http.error(); }

  std::string Base() const { return http.baseUrl(); }

  // Publishes the bytes as a zip with one member at the path.
  void Publish(const std::string& path, const std::string& content, const std::string& member = "file") {
    http.setRoute(path, ZipOf({{member, mkdata::ByteBuffer(content.begin(), content.end())}}));
  }

  // "/servers2.set" with the servers' [servers], [client], [name] and [update] values.
  void PublishServerList(const std::vector<Server>& servers) {
    std::string ini;
    for (const char* section : {"servers", "client", "name", "update"}) {
      ini += std::string("[") + section + "]\r\n";
      for (const Server& s : servers) {
        std::string value = section == std::string("servers") ? "127.0.0.1:" + std::to_string(7000 + s.number)
                            : section == std::string("client") ? s.client
                            : section == std::string("name")   ? s.name
                                                               : s.update;
        if (!value.empty()) ini += std::to_string(s.number) + "=" + value + "\r\n";
      }
    }
    Publish("/servers2.set", ini, "servers2.set");
  }

  // The folder's "clientup.lst" (SHA-1 of each published content) and every file.
  void PublishFiles(const std::string& folder, const std::vector<File>& files) {
    std::string list;
    for (const File& f : files) {
      Vorn::PatchEntry e = mkdata::MakeRecord(f.name, mkdata::ByteBuffer(f.content.begin(), f.content.end()));
      e.deleted = f.deleted ? 1 : 0;
      uint8_t bytes[Vorn::kPatchEntrySize];
      Vorn::EntryToBytes(e, bytes);
      list.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
      if (f.deleted) continue;
      std::string path = f.name.substr(1);
      for (char& c : path)
        if (c == '\\') c = '/';
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0)
        path.replace(path.size() - 4, 4, ".ezp");
      Publish(folder + path, f.content);
    }
    Publish(folder + "clientup.lst", list, "clientup.lst");
  }

  static std::string ZipOf(const std::vector<mkdata::ZipMember>& members) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cvn-site-XXXXXX").string();
    const int fd = ::mkstemp(tmpl.data());
    ::close(fd);
    EXPECT_TRUE(mkdata::WriteZip(tmpl, members));
    std::ifstream in(tmpl, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::filesystem::remove(tmpl);
    return bytes.str();
  }

  cvn::httpfixture::HttpFixture http;
};
