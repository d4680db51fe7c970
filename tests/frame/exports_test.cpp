// The exported symbol set of every built plug-in, read from its dynamic symbol table.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "lum_test.h"
#include "plugin_tables.h"

namespace {

template <class Ehdr, class Shdr, class Sym>
std::set<std::string> defined_dynamic(const std::vector<char>& img) {
  std::set<std::string> out;
  Ehdr eh;
  std::memcpy(&eh, img.data(), sizeof eh);
  auto section = [&](size_t i) {
    Shdr sh;
    std::memcpy(&sh, img.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    Shdr strtab = section(sh.sh_link);
    for (size_t off = 0; off + sizeof(Sym) <= sh.sh_size; off += sizeof(Sym)) {
      Sym s;
      std::memcpy(&s, img.data() + sh.sh_offset + off, sizeof s);
      if (s.st_shndx == SHN_UNDEF || s.st_name == 0) continue;
      unsigned bind = s.st_info >> 4;
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      out.insert(std::string(img.data() + strtab.sh_offset + s.st_name));
    }
  }
  return out;
}

std::set<std::string> exported_symbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (img.size() < EI_NIDENT || std::memcmp(img.data(), ELFMAG, SELFMAG) != 0) return {};
  if (img[EI_CLASS] == ELFCLASS32) return defined_dynamic<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(img);
  return defined_dynamic<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(img);
}

template <class Ehdr, class Shdr, class Dyn>
std::set<std::string> needed_libraries(const std::vector<char>& img) {
  std::set<std::string> out;
  Ehdr eh;
  std::memcpy(&eh, img.data(), sizeof eh);
  auto section = [&](size_t i) {
    Shdr sh;
    std::memcpy(&sh, img.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNAMIC) continue;
    Shdr strtab = section(sh.sh_link);
    for (size_t off = 0; off + sizeof(Dyn) <= sh.sh_size; off += sizeof(Dyn)) {
      Dyn d;
      std::memcpy(&d, img.data() + sh.sh_offset + off, sizeof d);
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_NEEDED) out.insert(std::string(img.data() + strtab.sh_offset + d.d_un.d_val));
    }
  }
  return out;
}

std::set<std::string> needed_libraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (img.size() < EI_NIDENT || std::memcmp(img.data(), ELFMAG, SELFMAG) != 0) return {};
  if (img[EI_CLASS] == ELFCLASS32) return needed_libraries<Elf32_Ehdr, Elf32_Shdr, Elf32_Dyn>(img);
  return needed_libraries<Elf64_Ehdr, Elf64_Shdr, Elf64_Dyn>(img);
}

// A host may be an old C program and may load several plug-ins: a plug-in brings no C++
// runtime and no unwinder, only the C library, the maths library, terminfo and threads.
bool allowed_dependency(const std::string& lib) {
  static const std::set<std::string> allowed = {"libc.so.6", "libm.so.6", "libtinfo.so.6", "libpthread.so.0"};
  if (allowed.count(lib)) return true;
#ifdef LUM_SANITIZED
  // the sanitizer build links its runtimes into everything
  return lib.rfind("libasan.so", 0) == 0 || lib.rfind("libubsan.so", 0) == 0;
#else
  return false;
#endif
}

class Exports : public ::testing::TestWithParam<frametest::PluginRow> {};

TEST_P(Exports, NeedNoLibraryBeyondLibcLibmTerminfoAndThreads) {
  const frametest::PluginRow& row = GetParam();
  std::string path = lumtest::plugin_path(row.name);
  if (access(path.c_str(), F_OK) != 0) GTEST_SKIP() << row.name << " is not built";
  std::set<std::string> needed = needed_libraries(path);
  EXPECT_TRUE(needed.count("libc.so.6")) << row.name;
  for (const std::string& lib : needed) EXPECT_TRUE(allowed_dependency(lib)) << row.name << " needs " << lib;
}

TEST_P(Exports, AreTheEntryTheServedOperationsAndTheUndispatchedOnes) {
  const frametest::PluginRow& row = GetParam();
  std::string path = lumtest::plugin_path(row.name);
  if (access(path.c_str(), F_OK) != 0) GTEST_SKIP() << row.name << " is not built";
  EXPECT_EQ(exported_symbols(path), frametest::expected_exports(row));
}

INSTANTIATE_TEST_SUITE_P(Plugins, Exports, ::testing::ValuesIn(frametest::plugin_rows()),
                         [](const ::testing::TestParamInfo<frametest::PluginRow>& p) { return p.param.name; });

}  // namespace
