// The exported symbol set and the needed libraries of every built plug-in, read from its
// dynamic symbol table and dynamic section.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "lum_test.h"
#include "plugin_tables.h"

namespace {

// The ELF types of one class, and every entry of the sections of one type with their string table.
template <class Ehdr_, class Shdr_, class Sym_, class Dyn_>
struct ElfClass {
  using Ehdr = Ehdr_;
  using Shdr = Shdr_;
  using Sym = Sym_;
  using Dyn = Dyn_;
};
using Elf32 = ElfClass<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Elf32_Dyn>;
using Elf64 = ElfClass<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Dyn>;

template <class C, class Entry, class Fn>
void for_each_entry(const std::vector<char>& img, unsigned type, Fn fn) {
  typename C::Ehdr eh;
  std::memcpy(&eh, img.data(), sizeof eh);
  auto section = [&](size_t i) {
    typename C::Shdr sh;
    std::memcpy(&sh, img.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    typename C::Shdr sh = section(i);
    if (sh.sh_type != type) continue;
    const char* strings = img.data() + section(sh.sh_link).sh_offset;
    for (size_t off = 0; off + sizeof(Entry) <= sh.sh_size; off += sizeof(Entry)) {
      Entry e;
      std::memcpy(&e, img.data() + sh.sh_offset + off, sizeof e);
      if (!fn(e, strings)) break;
    }
  }
}

template <class C>
std::set<std::string> defined_dynamic(const std::vector<char>& img) {
  std::set<std::string> out;
  for_each_entry<C, typename C::Sym>(img, SHT_DYNSYM, [&](const typename C::Sym& s, const char* strings) {
    unsigned bind = s.st_info >> 4;
    if (s.st_shndx != SHN_UNDEF && s.st_name != 0 && (bind == STB_GLOBAL || bind == STB_WEAK))
      out.insert(std::string(strings + s.st_name));
    return true;
  });
  return out;
}

template <class C>
std::set<std::string> needed_libraries(const std::vector<char>& img) {
  std::set<std::string> out;
  for_each_entry<C, typename C::Dyn>(img, SHT_DYNAMIC, [&](const typename C::Dyn& d, const char* strings) {
    if (d.d_tag == DT_NEEDED) out.insert(std::string(strings + d.d_un.d_val));
    return d.d_tag != DT_NULL;
  });
  return out;
}

// Reads a shared object and hands its image to the reader of its class (empty if it is no ELF file).
template <template <class> class Reader>
std::set<std::string> read_elf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (img.size() < EI_NIDENT || std::memcmp(img.data(), ELFMAG, SELFMAG) != 0) return {};
  return img[EI_CLASS] == ELFCLASS32 ? Reader<Elf32>::read(img) : Reader<Elf64>::read(img);
}
template <class C>
struct ExportsOf {
  static std::set<std::string> read(const std::vector<char>& img) { return defined_dynamic<C>(img); }
};
template <class C>
struct NeedsOf {
  static std::set<std::string> read(const std::vector<char>& img) { return needed_libraries<C>(img); }
};
std::set<std::string> exported_symbols(const std::string& path) { return read_elf<ExportsOf>(path); }
std::set<std::string> needed_libraries(const std::string& path) { return read_elf<NeedsOf>(path); }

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
