// Our Linux module and version services against real files: the built executable's version
// block, the resource that windres writes for Windows, and damaged copies of the executable.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux/version_block.h"
#include "resources/version_section.h"
#include "platform/process_services.h"
#include "tests/e2e/process_runner.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// A path that cannot be opened gives an empty vector, because the failed stream yields end of
// input at once.
Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so the damaged-copy test can write each copy over the same path.
void WriteWholeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Little-endian 16-bit read: bytes 0x34 0x12 give 0x1234. b.at throws std::out_of_range, so a walk
// that overruns the buffer ends the test with an exception instead of reading beyond it.
std::uint16_t Word(const Bytes& b, size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
// Low word first: bytes BD 04 EF FE give 0xFEEF04BD.
std::uint32_t Dword(const Bytes& b, size_t at) { return Word(b, at) | (Word(b, at + 2) << 16); }

// An independent, strict walk of a VS_VERSIONINFO block, node by node in order.
struct WalkedNode {
  // 0 for the root, 1 for StringFileInfo and VarFileInfo, 2 for the string table and Var, 3 for
  // each string.
  int depth;
  std::string key;
  // True when the node's type word is 1, which makes its value length count 16-bit units instead
  // of bytes.
  bool text;
  Bytes value;
  // Reads the value as 16-bit units up to the first zero unit, keeping only the low byte of each.
  // Only ASCII text comes back intact, and an odd trailing byte is ignored.
  std::string Text() const {
    std::string s;
    for (size_t i = 0; i + 1 < value.size() && Word(value, i) != 0; i += 2) {
      s += static_cast<char>(Word(value, i));
    }
    return s;
  }
};

// Walks one node and all its children depth first, appending each to nodes in document order. It
// reads the total length at start, the value length at start + 2 and the type at start + 4, with
// the key from start + 6. It returns start plus the total length, so the caller can continue from
// there.
size_t WalkNode(const Bytes& b, size_t start, int depth, std::vector<WalkedNode>& nodes) {
  const size_t end = start + Word(b, start);
  WalkedNode node{depth, "", Word(b, start + 4) == 1, {}};
  size_t p = start + 6;
  // The key runs unit by unit up to its zero unit, and p is left on that zero.
  for (; Word(b, p) != 0; p += 2) node.key += static_cast<char>(Word(b, p));
  // Skips the zero, then rounds up to a multiple of 4. For "VS_VERSION_INFO" (15 units) at 0, p
  // stops at 36, becomes 38, and rounds to 40.
  p = (p + 2 + 3) & ~size_t{3};
  // For example, a text value "Volmo" with its terminator has a value length of 6, which is 12
  // bytes.
  size_t value_bytes = node.text ? Word(b, start + 2) * 2u : Word(b, start + 2);
  node.value.assign(b.begin() + static_cast<long>(p),
                    b.begin() + static_cast<long>(p + value_bytes));
  nodes.push_back(node);
  // Children start after the value, padded to 4. Each child returns its own end, which is padded
  // again, until the parent's end is reached.
  for (p = (p + value_bytes + 3) & ~size_t{3}; p < end; p = (p + 3) & ~size_t{3}) {
    p = WalkNode(b, p, depth + 1, nodes);
  }
  // The declared length must fit in the bytes given.
  EXPECT_LE(end, b.size());
  return end;
}

// The root starts at offset 0 with depth 0.
std::vector<WalkedNode> WalkBlock(const Bytes& block) {
  std::vector<WalkedNode> nodes;
  WalkNode(block, 0, 0, nodes);
  return nodes;
}

// The block that the program's build must carry, on either platform.
void ExpectVolmoVersionBlock(const Bytes& block) {
  // Pre-order numbering puts the 12 strings at indices 3 to 14, VarFileInfo at 15 and Translation
  // at 16.
  std::vector<WalkedNode> nodes = WalkBlock(block);
  ASSERT_EQ(nodes.size(), 17u);  // root, StringFileInfo, table, 12 strings, VarFileInfo, Var
  EXPECT_EQ(nodes[0].key, "VS_VERSION_INFO");
  // The root's value is the fixed part: 13 dwords, or 52 bytes.
  const Bytes& fixed = nodes[0].value;
  ASSERT_EQ(fixed.size(), 52u);
  EXPECT_EQ(Dword(fixed, 0), 0xFEEF04BDu);             // signature
  EXPECT_EQ(Dword(fixed, 8), 0x00010000u);             // file version 1.0
  EXPECT_EQ(Dword(fixed, 12), 0x00000002u);            // .0.2
  EXPECT_EQ(Dword(fixed, 16), 0x00010000u);            // product version 1.0
  EXPECT_EQ(Dword(fixed, 20), 0x00000002u);            // .0.2
  EXPECT_EQ(Dword(fixed, 24), 0x3Fu);                  // flags mask
  EXPECT_EQ(Dword(fixed, 28), 0u);                     // flags
  EXPECT_EQ(Dword(fixed, 32), 0x40004u);               // VOS_NT_WINDOWS32
  EXPECT_EQ(Dword(fixed, 36), 1u);                     // VFT_APP
  EXPECT_EQ(Dword(fixed, 40), 0u);                     // subtype
  EXPECT_EQ(Dword(fixed, 44) | Dword(fixed, 48), 0u);  // date

  EXPECT_EQ(nodes[1].key, "StringFileInfo");
  EXPECT_EQ(nodes[2].key, "0c0904b0");
  // Listed in the order the strings must appear in the table. An empty value demands empty text,
  // not just any text.
  struct Entry {
    const char* key;
    const char* value;  // nullptr: the maker's own text, any but empty
  } entries[] = {{"Comments", ""},
                 {"CompanyName", nullptr},
                 {"FileDescription", "Volmo"},
                 {"FileVersion", "1, 0, 0, 2"},
                 {"InternalName", "Volmo"},
                 {"LegalCopyright", nullptr},
                 {"LegalTrademarks", ""},
                 {"OriginalFilename", "Volmo.exe"},
                 {"PrivateBuild", ""},
                 {"ProductName", nullptr},
                 {"ProductVersion", "1, 0, 0, 2"},
                 {"SpecialBuild", ""}};
  // entries[i] pairs with nodes[3 + i].
  for (size_t i = 0; i < 12; ++i) {
    const WalkedNode& node = nodes[3 + i];
    EXPECT_EQ(node.depth, 3);
    EXPECT_EQ(node.key, entries[i].key);
    if (entries[i].value) {
      EXPECT_EQ(node.Text(), entries[i].value) << node.key;
    } else {
      EXPECT_FALSE(node.Text().empty()) << node.key;
    }
  }
  // nodes[12] is ProductName and nodes[4] is CompanyName. A match at position 0 means ProductName
  // begins with the maker's text.
  EXPECT_EQ(nodes[9 + 3].Text().find(nodes[4].Text()), 0u) << "ProductName starts with the maker";
  EXPECT_EQ(nodes[15].key, "VarFileInfo");
  EXPECT_EQ(nodes[16].key, "Translation");
  // The language word comes first, then the code page word. Together they repeat the hex digits of
  // the table key "0c0904b0".
  ASSERT_EQ(nodes[16].value.size(), 4u);
  EXPECT_EQ(Word(nodes[16].value, 0), 0x0C09);
  EXPECT_EQ(Word(nodes[16].value, 2), 0x04B0);
}

// The reader callback for FindElfSection, with source being the Bytes vector. Comparing the offset
// with the size first keeps size - offset from wrapping: with size 100, offset 96 and length 8, it
// answers false.
bool ReadFromBytes(void* source, std::uint64_t offset, void* buffer, size_t length) {
  const Bytes& bytes = *static_cast<const Bytes*>(source);
  if (offset > bytes.size() || length > bytes.size() - offset) return false;
  std::memcpy(buffer, bytes.data() + offset, length);
  return true;
}

// Copies the bytes of the named section, or returns an empty vector when FindElfSection finds
// none. The const_cast only meets the callback's void* parameter, since ReadFromBytes never
// writes.
Bytes VersionSectionOf(const Bytes& file) {
  std::uint64_t offset = 0, size = 0;
  if (!FindElfSection(ReadFromBytes, const_cast<Bytes*>(&file), file.size(), VOLMO_VERSION_SECTION,
                      &offset, &size)) {
    return {};
  }
  return Bytes(file.begin() + static_cast<long>(offset),
               file.begin() + static_cast<long>(offset + size));
}

// The text that the version services give for FileVersion, "" when none; the answer must lie,
// zero-terminated, inside the buffer that GetFileVersionInfoSizeA asked for.
std::string QueryFileVersion(const std::string& path) {
  // Preset to 1, so the check below shows the call itself wrote 0.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return "";
  std::vector<char> buffer(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, buffer.data())) return "";
  void* value = nullptr;
  UINT length = 0;
  // The path goes through StringFileInfo, then the table key, then the string's name.
  if (!VerQueryValueA(buffer.data(), "\\StringFileInfo\\0c0904b0\\FileVersion", &value, &length)) {
    return "";
  }
  const char* text = static_cast<const char*>(value);
  const char* end = buffer.data() + buffer.size();
  EXPECT_TRUE(text >= buffer.data() && text < end);
  // After a failed expectation, returning "" keeps the std::string from being built from a pointer
  // outside the buffer.
  if (!(text >= buffer.data() && text < end)) return "";
  // A zero must occur before the buffer's end, so the conversion to std::string stops inside it.
  EXPECT_NE(std::memchr(text, 0, static_cast<size_t>(end - text)), nullptr);
  return text;
}

TEST(VersionServices, ModuleFileNameIsTheRunningExecutable) {
  char path[1024];
  DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof(path));
  char expected[1024];
  // readlink writes no terminator, so one byte is kept back for it.
  ssize_t expected_length = readlink("/proc/self/exe", expected, sizeof(expected) - 1);
  ASSERT_GT(expected_length, 0);
  expected[expected_length] = '\0';
  EXPECT_EQ(length, static_cast<DWORD>(expected_length));
  EXPECT_STREQ(path, expected);
  // A buffer too small: cut, terminated, and reported as its size.
  char small[4];
  // With 4 bytes of room, three characters and a zero fit, and the count returned is the buffer's
  // size.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 4u);
  EXPECT_EQ(std::strlen(small), 3u);
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
}

TEST(VersionServices, BuiltExecutableCarriesTheVersionBlock) {
  Bytes block = VersionSectionOf(ReadWholeFile(VOLMO_EXE_PATH));
  ASSERT_FALSE(block.empty());
  ExpectVolmoVersionBlock(block);
  EXPECT_EQ(QueryFileVersion(VOLMO_EXE_PATH), "1, 0, 0, 2");
}

// Queries the block through the services rather than walking it, including the root path "\\" and
// paths spelled in other cases.
TEST(VersionServices, QueriesFindFixedPartTranslationAndStringsCaseBlind) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(VOLMO_EXE_PATH, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(VOLMO_EXE_PATH, handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  EXPECT_EQ(length, 52u);
  std::uint32_t signature;
  std::memcpy(&signature, value, 4);
  EXPECT_EQ(signature, 0xFEEF04BDu);
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  std::uint32_t translation;
  std::memcpy(&translation, value, 4);
  // Copied on a little-endian host, the language word 0x0C09 fills the low half and the code page
  // word the high half.
  EXPECT_EQ(translation, 0x04B00C09u);
  // The lowercase node name and the uppercase table key still match.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\stringfileinfo\\0C0904B0\\OriginalFilename", &value,
                             &length));
  EXPECT_STREQ(static_cast<char*>(value), "Volmo.exe");
  // Earlier answers stay where they were: each string has its own copy.
  ASSERT_TRUE(
      VerQueryValueA(block.data(), "\\StringFileInfo\\0c0904b0\\InternalName", &value, &length));
  EXPECT_STREQ(static_cast<char*>(value), "Volmo");
  // The new answer goes to again, so value from the InternalName query must still read "Volmo".
  void* again = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\0c0904b0\\OriginalFilename", &again,
                             &length));
  EXPECT_STREQ(static_cast<char*>(value), "Volmo");
  // Another table key fails, and so does "File", a mere prefix of FileVersion, below.
  EXPECT_FALSE(
      VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\0c0904b0\\File", &value, &length));
}

TEST(VersionServices, FilesWithoutVersionSectionHaveNone) {
  const std::string dir = MakeTempDir();
  WriteWholeFile(dir + "/text", Bytes{'h', 'e', 'l', 'l', 'o'});
  WriteWholeFile(dir + "/empty", Bytes{});
  // The running test binary, a short text file, an empty file, a missing path, a directory and an
  // endless device must all report no version.
  for (const std::string& path : {std::string("/proc/self/exe"), dir + "/text", dir + "/empty",
                                  dir + "/missing", dir, std::string("/dev/zero")}) {
    // Preset to 7, so the test sees the handle cleared even when the call fails.
    DWORD handle = 7;
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), &handle), 0u) << path;
    EXPECT_EQ(handle, 0u);
  }
  RemoveTree(dir);
}

TEST(VersionServices, DamagedFilesGiveNothingOrTheTextThatIsThere) {
  const Bytes original = ReadWholeFile(VOLMO_EXE_PATH);
  std::uint64_t section_offset = 0, section_size = 0;
  ASSERT_TRUE(FindElfSection(ReadFromBytes, const_cast<Bytes*>(&original), original.size(),
                             VOLMO_VERSION_SECTION, &section_offset, &section_size));
  Elf64_Ehdr header;
  std::memcpy(&header, original.data(), sizeof(header));
  size_t version_header = 0;  // the section header of the version section
  // Finds the section header whose offset and size match what FindElfSection reported, and
  // remembers its file position for the damages that edit it.
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr s;
    std::memcpy(&s, original.data() + header.e_shoff + i * header.e_shentsize, sizeof(s));
    if (s.sh_offset == section_offset && s.sh_size == section_size) {
      version_header = header.e_shoff + i * header.e_shentsize;
    }
  }
  // The ELF header sits at offset 0, so 0 here means no header matched.
  ASSERT_NE(version_header, 0u);
  const size_t block = section_offset;
  // Searches the section at even offsets for the UTF-16 key "FileVersion" without its terminator.
  // It answers 6 bytes earlier, at the start of that string's node.
  const size_t file_version_at = [&] {
    const char16_t key[] = u"FileVersion";
    // at + sizeof(key) < end keeps the whole key inside the section.
    for (size_t at = block; at + sizeof(key) < block + section_size; at += 2) {
      if (std::memcmp(original.data() + at, key, sizeof(key) - 2) == 0) return at - 6;
    }
    return size_t{0};
  }();
  ASSERT_NE(file_version_at, 0u);

  // Both write native-endian values in place, which matches the little-endian file on this host.
  auto put16 = [](Bytes& b, size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); };
  auto put64 = [](Bytes& b, size_t at, std::uint64_t v) { std::memcpy(&b[at], &v, 8); };
  const size_t shoff = offsetof(Elf64_Ehdr, e_shoff);
  // Each damage is applied to a fresh copy. Only a root length beyond the section and a huge value
  // length on the FileVersion string are expected to leave that text readable; every other damage
  // must give "".
  struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    bool version_survives;
  } damages[] = {
      {"cut inside the ELF header", [&](Bytes& b) { b.resize(40); }, false},
      {"cut inside the section table", [&](Bytes& b) { b.resize(header.e_shoff + 100); }, false},
      {"cut inside the block", [&](Bytes& b) { b.resize(block + 100); }, false},
      {"cut before the last byte", [&](Bytes& b) { b.pop_back(); }, false},
      {"not ELF", [&](Bytes& b) { b[1] = 'X'; }, false},
      {"other byte order", [&](Bytes& b) { b[EI_DATA] = ELFDATA2MSB; }, false},
      {"section table past the end", [&](Bytes& b) { put64(b, shoff, b.size() - 8); }, false},
      {"section table offset wraps", [&](Bytes& b) { put64(b, shoff, ~0ull - 8); }, false},
      {"no sections", [&](Bytes& b) { put16(b, offsetof(Elf64_Ehdr, e_shnum), 0); }, false},
      {"many sections", [&](Bytes& b) { put16(b, offsetof(Elf64_Ehdr, e_shnum), 0xFFFF); }, false},
      {"tiny entries", [&](Bytes& b) { put16(b, offsetof(Elf64_Ehdr, e_shentsize), 1); }, false},
      {"names section out of range",
       [&](Bytes& b) { put16(b, offsetof(Elf64_Ehdr, e_shstrndx), 0xFFFE); }, false},
      {"section larger than the file",
       [&](Bytes& b) { put64(b, version_header + offsetof(Elf64_Shdr, sh_size), ~0ull); }, false},
      {"section at the very end",
       [&](Bytes& b) { put64(b, version_header + offsetof(Elf64_Shdr, sh_offset), b.size() - 4); },
       false},
      {"block length 0", [&](Bytes& b) { put16(b, block, 0); }, false},
      {"block length 7", [&](Bytes& b) { put16(b, block, 7); }, false},
      {"block length beyond the section", [&](Bytes& b) { put16(b, block, 0xFFFF); }, true},
      {"root key without its zero",
       [&](Bytes& b) { std::memset(&b[block + 6], 'A', section_size - 6); }, false},
      {"string value length huge", [&](Bytes& b) { put16(b, file_version_at + 2, 0xFFFF); }, true},
      {"string node length 3", [&](Bytes& b) { put16(b, file_version_at, 3); }, false},
      {"string node length beyond its table", [&](Bytes& b) { put16(b, file_version_at, 0xFFF0); },
       false},
  };
  // One path serves every copy, since each write truncates it.
  const std::string dir = MakeTempDir();
  for (const Damage& damage : damages) {
    Bytes copy = original;
    damage.apply(copy);
    const std::string path = dir + "/damaged";
    WriteWholeFile(path, copy);
    std::string version = QueryFileVersion(path);
    if (damage.version_survives) {
      // rfind from position 0 is a prefix test, so text past "1, 0, 0, 2" is tolerated.
      EXPECT_EQ(version.rfind("1, 0, 0, 2", 0), 0u) << damage.what << ": " << version;
    } else {
      EXPECT_EQ(version, "") << damage.what;
    }
  }
  RemoveTree(dir);
}

TEST(VersionServices, SixteenBitTextBecomesUtf8) {
  // "1.0 " takes 4 UTF-8 bytes, the next character 2, the next 3, and the last, a surrogate pair,
  // 4: 13 in all. sizeof includes the zero unit.
  const char16_t text[] = u"1.0 \u00e4\u20ac\U0001F600";
  Bytes utf16(reinterpret_cast<const unsigned char*>(text),
              reinterpret_cast<const unsigned char*>(text) + sizeof(text));
  char out[64];
  EXPECT_EQ(ConvertUtf16ToUtf8(utf16.data(), utf16.size(), out, sizeof(out)), 13u);
  EXPECT_STREQ(out, "1.0 \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  // Too little room: cut before a character, never inside one.
  EXPECT_EQ(ConvertUtf16ToUtf8(utf16.data(), utf16.size(), out, 8), 6u);
  EXPECT_STREQ(out, "1.0 \xC3\xA4");
  // A high surrogate followed by an ordinary unit is unpaired and becomes '?'.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(ConvertUtf16ToUtf8(reinterpret_cast<const unsigned char*>(lone), sizeof(lone), out,
                               sizeof(out)),
            3u);
  EXPECT_STREQ(out, "a?b");
}

#ifdef VOLMO_WINDOWS_RES
// The resource that windres compiles from the same script for the Windows executable.
struct Resource {
  // Numeric type and name as read from the record header. A name given as a string leaves 0.
  std::uint16_t type, id, language;
  Bytes data;
};

// Reads .res records in sequence. Each header holds the data size, the header size, then type and
// name, each either 0xFFFF plus a number or a zero-terminated UTF-16 string. The data starts
// header-size bytes after the record's start.
std::vector<Resource> ReadResFile(const Bytes& res) {
  std::vector<Resource> resources;
  // A record needs at least 32 header bytes; fewer remaining ends the walk.
  for (size_t at = 0; at + 32 <= res.size();) {
    const std::uint32_t data_size = Dword(res, at), header_size = Dword(res, at + 4);
    size_t p = at + 8;
    std::uint16_t ids[2] = {0, 0};
    for (std::uint16_t& id : ids) {  // type, then name: numeric ids or strings
      if (Word(res, p) == 0xFFFF) {
        id = Word(res, p + 2);
        p += 4;
      } else {
        while (Word(res, p) != 0) p += 2;
        p += 2;
      }
    }
    // After the names and 4-byte alignment come a 4-byte data version and a 2-byte flags word,
    // which puts the language word at +6.
    p = (p + 3) & ~size_t{3};
    const std::uint16_t language = Word(res, p + 6);
    const size_t data = at + header_size;
    resources.push_back({ids[0], ids[1], language,
                         Bytes(res.begin() + static_cast<long>(data),
                               res.begin() + static_cast<long>(data + data_size))});
    // The next record starts at the next multiple of 4 after this one's data.
    at = (data + data_size + 3) & ~size_t{3};
  }
  return resources;
}

TEST(WindowsResource, HoldsTheSameVersionBlockAndTheIcon) {
  std::vector<Resource> resources = ReadResFile(ReadWholeFile(VOLMO_WINDOWS_RES));
  const Resource* version = nullptr;
  const Resource* icon = nullptr;
  const Resource* icon_group = nullptr;
  // When several resources match, the last one found is kept.
  for (const Resource& r : resources) {
    if (r.type == 16 && r.id == 1) version = &r;       // RT_VERSION 1
    if (r.type == 3 && r.id == 1) icon = &r;           // RT_ICON 1
    if (r.type == 14 && r.id == 101) icon_group = &r;  // RT_GROUP_ICON 101
  }
  ASSERT_NE(version, nullptr);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon_group, nullptr);
  // All three must carry the same language word as the Translation entry.
  for (const Resource* r : {version, icon, icon_group}) EXPECT_EQ(r->language, 0x0C09);
  ExpectVolmoVersionBlock(version->data);
  EXPECT_EQ(icon->data.size(), 744u);
  EXPECT_EQ(Dword(icon->data, 4), 32u);     // width
  EXPECT_EQ(Dword(icon->data, 8), 64u);     // height: image and mask
  EXPECT_EQ(Word(icon->data, 12), 1);       // planes
  EXPECT_EQ(Word(icon->data, 14), 4);       // bits per pixel: 16 colours
  EXPECT_EQ(Word(icon_group->data, 4), 1);  // one image in the group
}
#endif

}  // namespace
