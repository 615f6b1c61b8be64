#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstring>
#include <elf.h>

namespace {

// The libraries an ELF file names in its dynamic section (DT_NEEDED), read from the file itself
// so the answer does not depend on what the loader would find on this computer.
QStringList neededLibraries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray elf = file.readAll();
    auto at = [&elf](quint64 offset, auto& out) {
        if (offset + sizeof(out) > quint64(elf.size()))
            return false;
        std::memcpy(&out, elf.constData() + offset, sizeof(out));
        return true;
    };
    Elf64_Ehdr header{};
    if (!at(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (int i = 0; i < header.e_phnum; ++i) {
        if (!at(header.e_phoff + quint64(i) * header.e_phentsize, segments[size_t(i)]))
            return {};
    }
    // Addresses in the dynamic section are where the loader maps things; the file offset is
    // found through the loaded segment that holds the address.
    auto fileOffset = [&segments](quint64 address) -> std::optional<quint64> {
        for (const Elf64_Phdr& s : segments) {
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz)
                return address - s.p_vaddr + s.p_offset;
        }
        return std::nullopt;
    };
    std::vector<quint64> names;
    quint64 strings = 0;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_DYNAMIC)
            continue;
        for (quint64 off = s.p_offset; off + sizeof(Elf64_Dyn) <= s.p_offset + s.p_filesz; off += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            if (!at(off, entry) || entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_NEEDED)
                names.push_back(entry.d_un.d_val);
            else if (entry.d_tag == DT_STRTAB)
                strings = entry.d_un.d_ptr;
        }
    }
    const std::optional<quint64> table = fileOffset(strings);
    QStringList out;
    for (quint64 name : names) {
        if (table && *table + name < quint64(elf.size()))
            out << QString::fromLatin1(elf.constData() + *table + name);
    }
    return out;
}

bool namesLibrary(const QStringList& needed, const QString& library)
{
    for (const QString& name : needed) {
        if (name.startsWith(library + QLatin1String(".so")))
            return true;
    }
    return false;
}

} // namespace

// The program starts without the libraries only later work needs: each is named by the module
// that needs it, built beside the program, and by nothing the program itself loads.
TEST(LoadedLater, HeavyLibrariesBelongToModulesBesideTheProgram)
{
    struct Row {
        const char* module;
        const char* library;
    };
    const Row rows[] = {
        {"cues", "libQt6Multimedia"},
        {"callaudio", "libQt6Multimedia"},
        {"callaudio", "libpulse"},
        {"unpack", "libarchive"},
        {"unpack", "libcrypto"},
        {"ics", "libical"},
    };
    const QString program = QStringLiteral(CORVANTIS_BINARY);
    const QStringList programNeeds = neededLibraries(program);
    ASSERT_TRUE(namesLibrary(programNeeds, QStringLiteral("libQt6Widgets"))) << programNeeds.join(' ').toStdString();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.module) + " / " + row.library);
        const QString library = QString::fromLatin1(row.library);
        EXPECT_FALSE(namesLibrary(programNeeds, library));
        const QString module = QFileInfo(program).dir().filePath(QStringLiteral("corvantis-%1.so").arg(row.module));
        ASSERT_TRUE(QFileInfo::exists(module));
        EXPECT_TRUE(namesLibrary(neededLibraries(module), library));
    }
}
