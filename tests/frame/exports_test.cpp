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

class Exports : public ::testing::TestWithParam<frametest::PluginRow> {};

TEST_P(Exports, AreTheEntryTheServedOperationsAndTheUndispatchedOnes) {
  const frametest::PluginRow& row = GetParam();
  std::string path = lumtest::plugin_path(row.name);
  if (access(path.c_str(), F_OK) != 0) GTEST_SKIP() << row.name << " is not built";
  EXPECT_EQ(exported_symbols(path), frametest::expected_exports(row));
}

INSTANTIATE_TEST_SUITE_P(Plugins, Exports, ::testing::ValuesIn(frametest::plugin_rows()),
                         [](const ::testing::TestParamInfo<frametest::PluginRow>& p) { return p.param.name; });

}  // namespace
