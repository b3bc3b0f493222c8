/*
 * Exercises the file system through real files, zip archives and scratch folders, from name lookup
 * to saves and statistics. A test lays out the app, machine and user folders, installs the file
 * system on them and then opens the archives, which have to exist before that last call because
 * their directories are read there. Asset reads go through override folders, loose files and
 * archives in turn, while the user kinds see their own folder alone. What openWrite writes takes
 * the real name at close. Cases that change process limits run in death-test children.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/data/PackedData.h"
#include "engine/files/ZipArchive.h"
#include "platform/host/Folders.h"
#include "tests/platform/PlatformFixture.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Listing order is not part of what the callers check, so both sides are compared sorted.
Names sorted(const Array<String>& in)
{
    Names out(in.begin(), in.end());
    std::sort(out.begin(), out.end());
    return out;
}

class FileSystemTest : public PlatformTest {};

// ------------------------------------------------------------ where files come from

TEST_F(FileSystemTest, OverridesBeatLooseFilesWhichBeatArchives)
{
    // Four copies of one name, each with its own text, so the text read tells which layer
    // answered.
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"Text/a.txt", "archive"}, {"Text/only.txt", "archived only"}}));
    tmp.write("app/Assets/Text/a.txt", "loose");
    tmp.write("machine/Zornhold/Assets/Text/a.txt", "machine");
    tmp.write("data/Zornhold/Assets/Text/a.txt", "user");
    FileSystem& files = installFiles();
    files.openArchives();

    // Each layer removed in turn reveals the next one.
    EXPECT_EQ(readAll("Text/a.txt"), "user");
    fs::remove(path("data/Zornhold/Assets/Text/a.txt"));
    EXPECT_EQ(readAll("Text/a.txt"), "machine");
    fs::remove(path("machine/Zornhold/Assets/Text/a.txt"));
    EXPECT_EQ(readAll("Text/a.txt"), "loose");
    fs::remove(path("app/Assets/Text/a.txt"));
    EXPECT_EQ(readAll("Text/a.txt"), "archive");
    // A name found in no folder is answered by the archive.
    EXPECT_EQ(readAll("Text/only.txt"), "archived only");
}

TEST_F(FileSystemTest, OtherKindsNeverSeeArchivesOrOverrides)
{
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"default.cfg", "archived"}}));
    tmp.write("data/Zornhold/Assets/default.cfg", "override");
    FileSystem& files = installFiles();
    files.openArchives();

    EXPECT_TRUE(files.fileExists("default.cfg", kDirAssets));
    // Neither the archived copy nor the asset override answers for the two user kinds.
    EXPECT_FALSE(files.fileExists("default.cfg", kDirUserReadOnly));
    EXPECT_FALSE(files.fileExists("default.cfg", kDirUser));
    tmp.write("app/User/default.cfg", "read-only user");
    EXPECT_EQ(readAll("default.cfg", kDirUserReadOnly), "read-only user");
    // The file just added in app/User doesn't change the asset answer either.
    EXPECT_EQ(readAll("default.cfg", kDirAssets), "override");
}

TEST_F(FileSystemTest, ArchivesAreSearchedInNameOrderOwnBeforeParent)
{
    ASSERT_TRUE(zip("app/Assets/A.zip", {{"same.txt", "A"}, {"a-only.txt", "a"}}));
    ASSERT_TRUE(zip("app/Assets/b.zip", {{"same.txt", "b"}}));
    ASSERT_TRUE(zip("app/Assets/other.zip", {{"same.txt", "other"}}));
    ASSERT_TRUE(zip("Zornhold/Assets/assets001.zip", {{"same.txt", "p1"}, {"parent.txt", "p1"}}));
    ASSERT_TRUE(zip("Zornhold/Assets/assets002.zip", {{"parent.txt", "p2"}}));
    FileSystem& files = installFiles();
    // The parent folder has to be set before openArchives, which collects the archives of both
    // folders.
    files.setDirectory(kDirParentGame, path("Zornhold/Assets"));
    files.openArchives();

    Names order;
    for (ZipArchive* a : files.getArchives())
        order.push_back(FileSystem::stripDirectories(a->getPath()));
    // Search order, first to last: the game's own archives from the last name to the first, then
    // the parent's the same way. So a higher-numbered archive replaces entries of a lower one, and
    // parent.txt reads p2.
    EXPECT_EQ(order, (Names{"other.zip", "b.zip", "A.zip", "assets002.zip", "assets001.zip"}));
    // Held by four archives, so the first in the order above decides.
    EXPECT_EQ(readAll("same.txt"), "other");
    EXPECT_EQ(readAll("a-only.txt"), "a");
    EXPECT_EQ(readAll("parent.txt"), "p2");
    // Entries are found whatever the case of the name.
    EXPECT_EQ(readAll("A-ONLY.TXT"), "a");
}

TEST_F(FileSystemTest, WrongCaseOfAFolderIsFoundAndWritingReusesIt)
{
    tmp.write("app/Assets/Loc/English/layout.loc", "layout");
    tmp.write("data/Zornhold/User/Chars/hero.chr", "old");
    FileSystem& files = installFiles();

    EXPECT_EQ(readAll("loc/English/layout.loc"), "layout");
    EXPECT_EQ(readAll("LOC/english/LAYOUT.LOC"), "layout");
    EXPECT_TRUE(files.fileExists("loc/english/layout.loc"));
    EXPECT_FALSE(files.fileExists("loc/French/layout.loc"));

    // The folder exists as Chars, so the new file goes in there; creating chars beside it would
    // leave two folders that differ only in case.
    EXPECT_TRUE(files.writeTextFile("chars/second.chr", kDirUser, "new"));
    EXPECT_EQ(tmp.read("data/Zornhold/User/Chars/second.chr"), "new");
    EXPECT_FALSE(fs::exists(path("data/Zornhold/User/chars")));

    Array<String> listed;
    files.listFiles("loc/english", "loc", listed, kDirAssets, false, false, false);
    EXPECT_EQ(sorted(listed), (Names{"layout.loc"}));
}

TEST_F(FileSystemTest, WritingIntoAMissingFolderCreatesIt)
{
    FileSystem& files = installFiles();
    GenericFile* f = files.openWrite("Saves/World/deep/one.wld", kDirUser);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(files.write(f, String("abc")), 3);
    EXPECT_EQ(files.write(f, uint32_t{0x01020304}), 4);
    EXPECT_EQ(files.write(f, uint16_t{0x0506}), 2);
    EXPECT_EQ(files.write(f, uint8_t{7}), 1);
    EXPECT_TRUE(files.close(f));
    // Integers are stored low byte first: 0x01020304 becomes 04 03 02 01. With 3 + 4 + 2 + 1 the
    // file holds 10 bytes, and the count is given so the text is taken at that length.
    EXPECT_EQ(tmp.read("data/Zornhold/User/Saves/World/deep/one.wld"),
              std::string("abc\x04\x03\x02\x01\x06\x05\x07", 10));
    struct stat st;
    ASSERT_EQ(stat(path("data/Zornhold/User/Saves/World").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// ------------------------------------------------------------ listings

TEST_F(FileSystemTest, ListFilesFlags)
{
    tmp.write("app/Assets/Database/items.gdb", "");
    tmp.write("app/Assets/Database/Monsters/orcs.gdb", "");
    tmp.write("app/Assets/Database/Monsters/Deep/deep.GDB", "");
    tmp.write("app/Assets/Database/readme.txt", "");
    // items.gdb is both loose and archived, to show when a name counts as a duplicate; Spells
    // exists in the archive alone.
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"Database/packed.gdb", ""},
                                                 {"Database/Spells/", ""},
                                                 {"Database/Spells/fire.gdb", "x"},
                                                 {"Database/items.gdb", "dup"}}));
    FileSystem& files = installFiles();
    files.openArchives();
    const std::string asset = path("app/Assets");

    struct Case {
        const char* what;
        bool recurse, keepPath, strip;
        Names expected;
    };
    // The same name from both sources is listed once when the results are equal text: bare
    // items.gdb appears a single time. With paths kept the loose file is Database/items.gdb and
    // the archived one has the asset folder in front, so both appear. Stripping shortens the
    // archived names to items.gdb and packed.gdb. The extension is matched without regard to case,
    // which lets deep.GDB in.
    const Case cases[] = {
        {"plain: real names then archive names", false, false, false, {"items.gdb", "packed.gdb"}},
        {"keep path: real with folder, archived full",
         false,
         true,
         false,
         {asset + "/Database/items.gdb", asset + "/Database/packed.gdb", "Database/items.gdb"}},
        {"keep path and strip: all relative to the folder",
         false,
         true,
         true,
         {"Database/items.gdb", "items.gdb", "packed.gdb"}},
        {"recurse without keep path: bare names",
         true,
         false,
         false,
         {"deep.GDB", "fire.gdb", "items.gdb", "orcs.gdb", "packed.gdb"}},
        {"recurse with keep path",
         true,
         true,
         false,
         {asset + "/Database/Spells/fire.gdb", asset + "/Database/items.gdb", asset + "/Database/packed.gdb",
          "Database/Monsters/Deep/deep.GDB", "Database/Monsters/orcs.gdb", "Database/items.gdb"}},
    };
    for (const Case& c : cases) {
        Array<String> out;
        files.listFiles("Database", "gdb", out, kDirAssets, c.recurse, c.keepPath, c.strip);
        EXPECT_EQ(sorted(out), c.expected) << c.what;
    }

    // Kind 3 never lists archive entries.
    Array<String> user;
    files.listFiles("Database", "gdb", user, kDirUserReadOnly, true, false, true);
    EXPECT_TRUE(user.empty());

    Array<String> dirs;
    files.listDirectories("Database", dirs, kDirAssets);
    // A folder from the archive keeps its closing slash, a real one has none; callers get both
    // forms.
    EXPECT_EQ(sorted(dirs), (Names{"Monsters", "Spells/"}));
}

// ------------------------------------------------------------ names

TEST_F(FileSystemTest, ExtensionAndPathHelpers)
{
    struct Ext {
        const char* path;
        const char* extension;
    };
    // The extension starts after the first dot of the last component: a.tar.gz gives tar.gz, while
    // the dot of a.b/c belongs to a folder and gives nothing.
    for (const Ext& e : {Ext{"Textures/a.b/c", ""}, Ext{"a.tar.gz", "tar.gz"}, Ext{"dir/file.TGA", "TGA"},
                         Ext{"noext", ""}, Ext{"dir.d/x.y", "y"}})
        EXPECT_EQ(FileSystem::getExtension(e.path), e.extension) << e.path;
    EXPECT_TRUE(FileSystem::hasExtension("a/B.Gdb", "gdb"));
    EXPECT_FALSE(FileSystem::hasExtension("a.gdbx", "gdb"));
    // Counting from 0, the dot of a/b.c is at 3, so the answer is the position just after it.
    EXPECT_EQ(FileSystem::findExtension("a/b.c", 1), 4);

    String p = "plain";
    EXPECT_FALSE(FileSystem::removeExtension(p));
    EXPECT_EQ(p, "plain");
    p = "a/b.tar.gz";
    EXPECT_TRUE(FileSystem::removeExtension(p));
    EXPECT_EQ(p, "a/b");
    FileSystem::setExtension("png", p);
    EXPECT_EQ(p, "a/b.png");
    // Letter case is ignored, so PNG counts as present; txt differs from png and is added after
    // it, not put in its place.
    FileSystem::addExtensionIfMissing("PNG", p);
    EXPECT_EQ(p, "a/b.png");
    FileSystem::addExtensionIfMissing("txt", p);
    EXPECT_EQ(p, "a/b.png.txt");

    // The last argument drops the dots from the name, so J.R. becomes JR. Without it the name's
    // own dot and the extension's stand side by side. The slash after the folder is added only
    // when missing.
    EXPECT_EQ(FileSystem::buildPath("Chars", "J.R.", "chr", true), "Chars/JR.chr");
    EXPECT_EQ(FileSystem::buildPath("Chars/", "J.R.", "chr", false), "Chars/J.R..chr");
    EXPECT_EQ(FileSystem::stripDirectories("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(FileSystem::getDirectoryPart("a\\b/c.txt"), "a/b");
    EXPECT_EQ(FileSystem::getDirectoryPart("c.txt"), "");

    // What addDirectoryPrefix leaves as it is.
    const struct {
        const char* path;
        bool has;
    } prefixed[] = {{"Models/a.mdl", true},     {"models/a.mdl", true},    {"Models/", true},
                    {"Models", false},          {"Modelsa.mdl", false},    {"Models\\a.mdl", false},
                    {"Models/x\\a.mdl", false}, {"a/Models/a.mdl", false}, {"", false}};
    // The two functions have to agree: a path is left unchanged exactly when hasDirectoryPrefix
    // says yes. The match ignores case and needs the slash, so Models alone and Modelsa.mdl fail.
    // A backslash in the path also means no, because adding the prefix turns it into a slash and
    // so changes the path.
    for (const auto& row : prefixed) {
        String added = row.path;
        FileSystem::addDirectoryPrefix("Models", added);
        EXPECT_EQ(FileSystem::hasDirectoryPrefix("Models", row.path), row.has) << row.path;
        EXPECT_EQ(added == row.path, row.has) << row.path;
    }

    String d = "Fonts\\big.fnt";
    // The folder is recognised past its backslash and keeps its own capital; only the slash
    // changes.
    FileSystem::addDirectoryPrefix("fonts", d);
    EXPECT_EQ(d, "Fonts/big.fnt");
    FileSystem::stripDirectoryPrefix("FONTS", d);
    EXPECT_EQ(d, "big.fnt");
    FileSystem::addDirectoryPrefix("Fonts", d);
    EXPECT_EQ(d, "Fonts/big.fnt");
    EXPECT_TRUE(FileSystem::removeLastComponent(d));
    EXPECT_EQ(d, "Fonts");
    FileSystem::normalizeDirectory(d);
    EXPECT_EQ(d, "Fonts/");
    FileSystem::removeTrailingSlash(d);
    EXPECT_EQ(d, "Fonts");
    String empty;
    FileSystem::normalizeDirectory(empty);
    // An empty path must not turn into a lone slash, which would name the root folder.
    EXPECT_EQ(empty, "");
}

TEST_F(FileSystemTest, FreeNumberedNames)
{
    FileSystem& files = installFiles();
    String name;
    // The third argument is the number of digits; the lowest number without a file is taken.
    EXPECT_TRUE(files.getFreeNumberedName("ss", "png", 4, kDirUser, name));
    EXPECT_EQ(name, "ss0000.png");
    tmp.write("data/Zornhold/User/ss0000.png", "");
    tmp.write("data/Zornhold/User/ss0001.png", "");
    EXPECT_TRUE(files.getFreeNumberedName("ss", "png", 4, kDirUser, name));
    EXPECT_EQ(name, "ss0002.png");

    // Every number taken: a failure, never a name that exists.
    for (int i = 0; i < 10; ++i)
        tmp.write("data/Zornhold/User/shot" + std::to_string(i) + ".png", "");
    // One digit allows ten names, 0 to 9, and they all exist now. The name is emptied as well, so
    // a caller that ignores the result holds no existing file's name.
    EXPECT_FALSE(files.getFreeNumberedName("shot", "png", 1, kDirUser, name));
    EXPECT_EQ(name, "");
    // No digits means no numbers to try.
    EXPECT_FALSE(files.getFreeNumberedName("x", "png", 0, kDirUser, name));
}

// ------------------------------------------------------------ reading faults

TEST_F(FileSystemTest, ShortReadsAreReportedAsShort)
{
    tmp.write("app/Assets/ten.bin", "0123456789");
    // A deflated entry whose directory claims more bytes than it holds.
    const std::string big(4000, 'q');
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"cut.bin", big}}));
    {
        std::string bytes = tmp.read("app/Assets/assets001.zip");
        // The archive has one entry, so the first hit of each signature is that entry's header.
        const size_t local = bytes.find("PK\x03\x04");
        const size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(local, std::string::npos);
        ASSERT_NE(central, std::string::npos);
        const uint32_t claimed = 5000; // the uncompressed size in both headers
        // Both copies are changed alike, so they still agree with each other; the compressed data
        // is left alone and unpacks to 4000 bytes.
        std::memcpy(&bytes[local + 22], &claimed, 4);
        std::memcpy(&bytes[central + 24], &claimed, 4);
        tmp.write("app/Assets/assets001.zip", bytes);
    }
    FileSystem& files = installFiles();
    files.openArchives();
    ReportCapture capture;

    GenericFile* f = files.openRead("ten.bin");
    ASSERT_NE(f, nullptr);
    char buffer[100];
    // A read past the end gives what there is, then 0.
    EXPECT_EQ(files.read(f, buffer, 100), 10);
    EXPECT_EQ(files.read(f, buffer, 100), 0);
    files.close(f);

    GenericFile* cut = files.openRead("cut.bin");
    ASSERT_NE(cut, nullptr);
    // The size comes from the archive's directory, so it repeats the claim of 5000 and is no
    // promise of what read delivers.
    EXPECT_EQ(files.getSize(cut), 5000);
    std::vector<char> all(5000);
    EXPECT_EQ(files.read(cut, all.data(), 5000), 4000);
    files.close(cut);

    std::vector<char> data;
    // readFile wants the whole size: a partial result is dropped, the buffer emptied and the
    // shortfall reported with both counts.
    EXPECT_FALSE(files.readFile("cut.bin", data));
    EXPECT_TRUE(data.empty());
    EXPECT_NE(ReportCapture::joined().find("Short read of cut.bin: 4000 of 5000 bytes"), std::string::npos);
    // The failed readFile must have closed its handle too.
    EXPECT_EQ(files.openFileCount(), 0);
}

TEST_F(FileSystemTest, DamagedEntriesAreRefused)
{
    // Stored without compression, so the text can be found in the archive's bytes.
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"good.txt", "good data", 0}, {"bad.txt", "stored data", 0}}));
    {
        // Flip a byte of the second entry's stored data: its check fails.
        std::string bytes = tmp.read("app/Assets/assets001.zip");
        const size_t at = bytes.find("stored data");
        ASSERT_NE(at, std::string::npos);
        // The length stays the same, so the checksum is what gives the change away, and the other
        // entry still reads.
        bytes[at] = 'S';
        tmp.write("app/Assets/assets001.zip", bytes);
    }
    FileSystem& files = installFiles();
    files.openArchives();
    ReportCapture capture;
    EXPECT_EQ(readAll("good.txt"), "good data");
    EXPECT_EQ(readAll("bad.txt"), "<missing>");
    EXPECT_NE(ReportCapture::joined().find("Damaged file bad.txt"), std::string::npos);
}

TEST_F(FileSystemTest, EntriesThatWouldExpandTooFarAreRefusedByName)
{
    // Zeros deflate about a thousand times: a bomb. A large entry that near the
    // limit of deflate is refused at any cap; the cap itself can be set.
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"Textures/bomb.tga", std::string(17 << 20, '\0')},
                                                 {"Textures/big.tga", std::string(3 << 20, '\0')},
                                                 {"Textures/real.tga", "a real texture"}}));
    FileSystem& files = installFiles();
    // The cap is applied while the directory is read, so it is set before openArchives. 2 MB is 2
    // * 1048576 = 2097152 bytes, less than the 3 << 20 = 3145728 of big.tga.
    TestSettings::write("fs_maxArchiveEntryMB", "2");
    ReportCapture capture;
    files.openArchives();
    const std::vector<std::string> lines = ReportCapture::take();
    // One line for each refused entry, none for the ordinary one.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("assets001.zip: entry Textures/bomb.tga"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("assets001.zip: entry Textures/big.tga expands beyond the limit"), std::string::npos)
        << lines[1];
    // The size and, beside it, the limit it was held against.
    EXPECT_NE(lines[1].find("(3145728 bytes, the limit 2097152)"), std::string::npos) << lines[1];
    EXPECT_EQ(readAll("Textures/bomb.tga"), "<missing>");
    EXPECT_EQ(readAll("Textures/big.tga"), "<missing>");
    EXPECT_EQ(readAll("Textures/real.tga"), "a real texture");

    // With the default cap the 3 MiB entry is an ordinary one.
    FileSystem::destroy();
    // The cap goes back to its default before the archives are opened afresh; bomb.tga is refused
    // under that as well.
    TestSettings::values().clear();
    installFiles().openArchives();
    EXPECT_EQ(readAll("Textures/big.tga").size(), 3u << 20);
    EXPECT_EQ(readAll("Textures/bomb.tga"), "<missing>");
}

TEST_F(FileSystemTest, ArchivesBeyondTheOpenFileLimitAreNamedForIt)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(zip("app/Assets/pack" + std::to_string(100 + i) + ".zip", {{"f.txt", "x"}}));
    installFiles();
    auto openWithFewDescriptors = [] {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        // What is open now and a handful more.
        int open = 0;
        // Descriptors inherited by the child count against the limit, so the ones in use are
        // counted first. Ten more can't hold 40 archives.
        for (int fd = 0; fd < 1024; ++fd)
            open += fcntl(fd, F_GETFD) != -1;
        limit.rlim_cur = static_cast<rlim_t>(open + 10);
        setrlimit(RLIMIT_NOFILE, &limit);
        gFileSystem->openArchives();
        _exit(0);
    };
    EXPECT_EXIT(openWithFewDescriptors(), ::testing::ExitedWithCode(0),
                "Couldn't open archive .*: too many files are open");

    // The program raises its soft limit as far as it may go.
    rlimit before{};
    getrlimit(RLIMIT_NOFILE, &before);
    // The result is the hard limit, or -1 when there is none.
    EXPECT_EQ(host::raiseOpenFileLimit(), before.rlim_max == RLIM_INFINITY ? -1 : static_cast<long>(before.rlim_max));
}

TEST_F(FileSystemTest, MissingAndEmptyFilesReadAsNothing)
{
    tmp.write("app/Assets/empty.txt", "");
    tmp.write("app/Assets/Folder/inner.txt", "x");
    FileSystem& files = installFiles();
    // The byte put in beforehand shows that a failed read clears the buffer. An empty file counts
    // as a failure too.
    std::vector<char> data{'x'};
    EXPECT_FALSE(files.readFile("empty.txt", data));
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(files.readFile("nothing.txt", data));
    EXPECT_EQ(files.openRead("Folder"), nullptr);
}

TEST_F(FileSystemTest, NamedPipesAndDevicesAreNeverOpenedForReading)
{
    // Opening a pipe for reading blocks until a writer comes: each read below would hang.
    tmp.write("app/Assets/Database/x", "");
    tmp.write("data/Zornhold/User/x", "");
    // The small files written above are there to create the folders, which mkfifo doesn't do.
    ASSERT_EQ(mkfifo(path("app/Assets/Database/pipe.gdb").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(path("app/Assets/pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(path("data/Zornhold/User/user.cfg").c_str(), 0600), 0);
    tmp.write("parent/assets001.zip", "");
    ASSERT_EQ(mkfifo(path("parent/assets002.zip").c_str(), 0600), 0);
    FileSystem& files = installFiles();
    // Assets holds pipe.zip, so opening the archives has to pass over it without waiting.
    files.openArchives();
    std::vector<char> data;
    EXPECT_FALSE(files.readFile("Database/pipe.gdb", data));
    EXPECT_EQ(files.openRead("Database/pipe.gdb"), nullptr);
    EXPECT_FALSE(FileIO::readWholeFile(path("data/Zornhold/User/user.cfg"), data));
    EXPECT_EQ(FileIO::getFileSize(path("data/Zornhold/User/user.cfg")), -1);
    // One candidate is an empty file, the other a pipe; neither makes an archive.
    EXPECT_FALSE(files.hasParentGameArchives(path("parent")));
    ZipArchive archive;
    EXPECT_FALSE(archive.open(path("app/Assets/pipe.zip"), path("app/Assets")));
    // A link to a device has to be judged by what it leads to; /dev/zero never ends.
    fs::create_symlink("/dev/zero", path("app/Assets/zero.bin"));
    EXPECT_EQ(files.openRead("zero.bin"), nullptr);
}

TEST_F(FileSystemTest, OnlyTheNameGoesThroughTheTranslationPass)
{
    // The user's folder may be called anything, markers of translation keys included.
    static std::string sSeen;
    FileSystem::setPathTranslator([](const String& p) {
        sSeen += p + "|";
        String out = p;
        // The longer marker goes first. Removing the bare $$ before it would leave lang, and the
        // key would no longer be found.
        out.replaceAll("$$lang$$", "loc/English");
        out.replaceAll("$$", "");
        return out;
    });
    // Puts the marker into the root folders themselves and ignores the name it is given, so a
    // translated root would lead to odd instead of $$odd$$.
    struct Rooted : MacFileSystem {
        explicit Rooted(std::string root) : root_(std::move(root)) {}
        void setRoots(const String&) override
        {
            setDirectory(kDirAssets, root_ + "/$$odd$$/Assets");
            setDirectory(kDirUser, root_ + "/$$odd$$/User");
        }
        std::string root_;
    };
    tmp.write("$$odd$$/Assets/loc/English/keyNames.loc", "keys");
    FileSystem::install(new Rooted(tmp.str()), "Assets");
    EXPECT_EQ(readAll("$$lang$$/keyNames.loc"), "keys");
    EXPECT_TRUE(gFileSystem->writeFileAtomic("user.cfg", kDirUser, String("cfg")));
    GenericFile* log = gFileSystem->openWriteDirect("log.txt", kDirUser, true);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(gFileSystem->close(log));
    FileSystem::setPathTranslator(nullptr);
    EXPECT_EQ(tmp.read("$$odd$$/User/user.cfg"), "cfg");
    EXPECT_TRUE(fs::exists(path("$$odd$$/User/log.txt")));
    EXPECT_FALSE(fs::exists(path("odd")));
    // The translator logged every path it was given, and none may contain the root.
    EXPECT_EQ(sSeen.find("odd"), std::string::npos) << sSeen;
}

// ------------------------------------------------------------ saves

TEST_F(FileSystemTest, PackedSavesAreReplacedWholeAndReadBackBounded)
{
    FileSystem& files = installFiles();
    ASSERT_TRUE(files.writeFileAtomic("chars/hero.chr", kDirUser, String("old save")));
    PackedData save;
    save.writeInt(51, 32);
    save.writeString("Hero");
    save.writeFloat(2.5f);

    GenericFile* out = files.openWrite("chars/hero.chr", kDirUser);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(files.write(out, save), save.getSize());
    // Until it is closed the old save is what a reader (or a crash) finds.
    EXPECT_EQ(tmp.read("data/Zornhold/User/chars/hero.chr"), "old save");
    EXPECT_TRUE(files.close(out));

    GenericFile* in = files.openRead("chars/hero.chr", kDirUser);
    ASSERT_NE(in, nullptr);
    PackedData loaded;
    loaded.writeChar('x'); // appended after what the stream holds
    EXPECT_TRUE(files.readPackedData(in, loaded));
    files.close(in);
    EXPECT_EQ(loaded.getSize(), save.getSize() + 1);
    loaded.rewind();
    EXPECT_EQ(loaded.readChar(), 'x');
    // Reads follow the order and widths of the writes: 32 bits for 51, then the string, then the
    // float.
    EXPECT_EQ(loaded.readInt(32), 51);
    EXPECT_EQ(loaded.readString(), "Hero");
    EXPECT_EQ(loaded.readFloat(), 2.5f);
    EXPECT_TRUE(loaded.isReadWhole());

    // An archive entry reads the same way.
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"packed.bin", std::string(save.getData(), save.getSize())}}));
    files.openArchives();
    GenericFile* entry = files.openRead("packed.bin");
    ASSERT_NE(entry, nullptr);
    PackedData fromArchive;
    EXPECT_TRUE(files.readPackedData(entry, fromArchive));
    files.close(entry);
    EXPECT_EQ(std::string(fromArchive.getData(), fromArchive.getSize()), std::string(save.getData(), save.getSize()));

    // A save that runs into the file size limit is lost, not the old one.
    auto writeOverTheLimit = [&] {
        // Ignored, or the signal would kill the child before the write could fail with an error.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096}; // room for the report, which the limit cuts too
        setrlimit(RLIMIT_FSIZE, &limit);
        PackedData big;
        big.writeString(String(std::string(100000, 'n')));
        GenericFile* f = gFileSystem->openWrite("chars/hero.chr", kDirUser);
        gFileSystem->write(f, big);
        // The result of close decides: that is where the loss of a write becomes known, and 3
        // tells a reported failure from a crash.
        _exit(gFileSystem->close(f) ? 0 : 3);
    };
    EXPECT_EXIT(writeOverTheLimit(), ::testing::ExitedWithCode(3), "Couldn't write .*hero.chr: File too large");
    EXPECT_EQ(tmp.read("data/Zornhold/User/chars/hero.chr"), std::string(save.getData(), save.getSize()));
    Names left;
    for (const auto& e : fs::directory_iterator(path("data/Zornhold/User/chars")))
        left.push_back(e.path().filename().string());
    // The temporary of the failed save must be gone as well.
    EXPECT_EQ(left, (Names{"hero.chr"}));
}

TEST_F(FileSystemTest, TheUserFolderHasOneOwnerWhoSweepsStaleTemporaries)
{
    tmp.write("data/Zornhold/User/user.cfg", "cfg");
    // A temporary's name ends in .tmp- and six letters or digits. notes.tmp-1 has a single one and
    // is kept; the one in the chars subfolder is swept too.
    tmp.write("data/Zornhold/User/user.cfg.tmp-a1B2c3", "half");
    tmp.write("data/Zornhold/User/chars/hero.chr.tmp-ZZZZZZ", "half");
    tmp.write("data/Zornhold/User/notes.tmp-1", "kept: not a temporary of a save");
    tmp.write("data/Zornhold/User/chars/hero.chr", "save");
    FileSystem& files = installFiles();
    ASSERT_TRUE(files.claimUserFolder());
    Names left;
    for (const auto& e : fs::recursive_directory_iterator(path("data/Zornhold/User")))
        if (e.is_regular_file())
            left.push_back(fs::relative(e.path(), path("data/Zornhold/User")).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (Names{"chars/hero.chr", FileSystem::kLockFileName, "notes.tmp-1", "user.cfg"}));

    // A second copy on the same folder is kept out while the first holds it.
    FileSystem* second = new TestFileSystem(tmp.str());
    // Not installed as the global file system, so its roots are set by hand.
    second->setRoots("Assets");
    // A refused claim must not sweep: this temporary belongs to the copy that holds the folder.
    tmp.write("data/Zornhold/User/late.tmp-QQQQQQ", "the first copy's write in progress");
    EXPECT_FALSE(second->claimUserFolder());
    EXPECT_TRUE(fs::exists(path("data/Zornhold/User/late.tmp-QQQQQQ")));
    FileSystem::destroy();
    // Destroying the first copy gave the folder up, so the same claim now works.
    EXPECT_TRUE(second->claimUserFolder());
    delete second;
}

// ------------------------------------------------------------ threads

TEST_F(FileSystemTest, TwoThreadsReadTwoEntriesOfOneArchiveAtOnce)
{
    std::string a(200000, 'a'), b(200000, 'b');
    // Long runs of one letter would hide a chunk read from the wrong place. Every seventh byte
    // varies, digits in one text and capitals in the other, so mixed or shifted data shows.
    for (size_t i = 0; i < a.size(); i += 7) {
        a[i] = static_cast<char>('0' + i % 10);
        b[i] = static_cast<char>('A' + i % 26);
    }
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"a.bin", a}, {"b.bin", b}}));
    FileSystem& files = installFiles();
    files.openArchives();
    ZipArchive* archive = files.getArchives()[0];

    std::atomic<int> opened{0};
    auto reader = [&](const char* name, const std::string& expected, bool worker, std::string& got) {
        // Recorded before openRead, since the thread's kind decides which of the archive's two
        // shared handles it gets.
        if (worker)
            gPlatformSystem->recordWorkerThread();
        GenericFile* f = files.openRead(name);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->ownsHandle);
        ++opened;
        // Waits until both threads have opened their entry, so that the reads overlap.
        while (opened.load() < 2)
            std::this_thread::yield();
        // Both entries are open now; read them in small interleaved pieces.
        char chunk[333];
        int n;
        while ((n = files.read(f, chunk, sizeof(chunk))) > 0) {
            got.append(chunk, static_cast<size_t>(n));
            std::this_thread::yield();
        }
        EXPECT_TRUE(files.close(f));
        EXPECT_EQ(got.size(), expected.size());
    };
    std::string gotA, gotB;
    // This too is a new thread; it stands for the main one by not being recorded as a worker.
    std::thread main([&] { reader("a.bin", a, false, gotA); });
    std::thread loader([&] { reader("b.bin", b, true, gotB); });
    main.join();
    loader.join();
    EXPECT_TRUE(gotA == a);
    EXPECT_TRUE(gotB == b);
    // Both shared handles were opened, so neither thread read through the other's.
    EXPECT_NE(archive->sharedHandle[0], nullptr);
    EXPECT_NE(archive->sharedHandle[1], nullptr);
}

TEST_F(FileSystemTest, TwoEntriesOpenOnOneThreadDoNotDisturbEachOther)
{
    ASSERT_TRUE(
        zip("app/Assets/assets001.zip", {{"one.txt", std::string(5000, '1')}, {"two.txt", std::string(5000, '2')}}));
    FileSystem& files = installFiles();
    files.openArchives();
    GenericFile* one = files.openRead("one.txt");
    GenericFile* two = files.openRead("two.txt");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(one->ownsHandle);
    EXPECT_TRUE(two->ownsHandle); // the shared handle was busy
    std::string a(5000, '\0'), b(5000, '\0');
    // All of two.txt is read between the halves of one.txt. A shared position would make the
    // second half of one.txt come out wrong.
    EXPECT_EQ(files.read(one, a.data(), 2500), 2500);
    EXPECT_EQ(files.read(two, b.data(), 5000), 5000);
    EXPECT_EQ(files.read(one, a.data() + 2500, 2500), 2500);
    EXPECT_TRUE(files.close(two));
    EXPECT_TRUE(files.close(one));
    EXPECT_EQ(a, std::string(5000, '1'));
    EXPECT_EQ(b, std::string(5000, '2'));
}

// ------------------------------------------------------------ statistics

TEST_F(FileSystemTest, StatsLinesInOrder)
{
    tmp.write("app/Assets/a.txt", "12345");
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"z.txt", "abc"}}));
    FileSystem& files = installFiles();
    files.openArchives();
    EXPECT_EQ(readAll("a.txt"), "12345"); // opens kind 0, 2 and 1: three opens, one real
    EXPECT_EQ(readAll("z.txt"), "abc");   // three more, one archived
    ASSERT_TRUE(files.writeTextFile("out.txt", kDirUser, "xy"));
    // Another three opens, one real, and the file stays open for the report.
    GenericFile* left = files.openRead("a.txt");

    ReportCapture capture;
    files.printStats();
    // Opens: 3 for a.txt, 3 for z.txt, 1 for out.txt and 3 for a.txt again make 10. Real ones are
    // a.txt twice and out.txt; the bytes are 5 + 3 read and 2 written.
    EXPECT_EQ(ReportCapture::take(),
              (Names{"\nFile System Stats\n", "-----------------\n", "Total Files opened   : 10\n",
                     "Real Files opened    : 3\n", "Virtual Files opened : 1\n", "Bytes read    : 8\n",
                     "Bytes written : 2\n", "File a.txt still open\n", "-----------------\n"}));
    files.close(left);
    files.printStats();
    Names lines = ReportCapture::take();
    // Still nine lines, as the line about open files changes its text and stays in place.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "No files are open\n");

    files.printDirectories();
    EXPECT_EQ(ReportCapture::take(), (Names{"Asset dir - " + path("app/Assets") + "\n",
                                            "Asset writable dir - " + path("machine/Zornhold/Assets") + "\n",
                                            "Asset user writable dir - " + path("data/Zornhold/Assets") + "\n",
                                            "Readonly user dir - " + path("app/User") + "\n",
                                            "Writable user dir - " + path("data/Zornhold/User") + "\n"}));
}

// ------------------------------------------------------------ atomic whole-file writes

TEST_F(FileSystemTest, AtomicWriteReplacesTheWholeFile)
{
    FileSystem& files = installFiles();
    // The last argument asks for a file that its owner alone may read and write, mode 0600.
    // Without it the mode is 0644, as export.txt shows.
    EXPECT_TRUE(files.writeFileAtomic("Profiles/user.cfg", kDirUser, String("first\n"), true));
    EXPECT_TRUE(files.writeFileAtomic("Profiles/user.cfg", kDirUser, String("second\n"), true));
    EXPECT_EQ(tmp.read("data/Zornhold/User/Profiles/user.cfg"), "second\n");
    struct stat st;
    ASSERT_EQ(stat(path("data/Zornhold/User/Profiles/user.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(files.writeFileAtomic("export.txt", kDirUser, String("shared")));
    ASSERT_EQ(stat(path("data/Zornhold/User/export.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No temporary file is left beside them.
    int count = 0;
    for (const auto& e : fs::directory_iterator(path("data/Zornhold/User/Profiles"))) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 1);
}

TEST_F(FileSystemTest, FailedAtomicWriteLeavesTheOldFileWhole)
{
    FileSystem& files = installFiles();
    const std::string old(300, 'o');
    ASSERT_TRUE(files.writeFileAtomic("user.cfg", kDirUser, String(old)));
    // The write runs into the file size limit part way through. The limit binds the child's captured
    // error output too, so it leaves room for the message with a long scratch path.
    auto writeOverTheLimit = [] {
        signal(SIGXFSZ, SIG_IGN);
        // The 300 bytes of the old file fit under 512, the 1000 of the new one don't.
        rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool ok = gFileSystem->writeFileAtomic("user.cfg", kDirUser, String(std::string(1000, 'n')));
        _exit(ok ? 0 : 3);
    };
    EXPECT_EXIT(writeOverTheLimit(), ::testing::ExitedWithCode(3), "Couldn't write .*user.cfg: File too large");
    EXPECT_EQ(tmp.read("data/Zornhold/User/user.cfg"), old);
    Names left;
    for (const auto& e : fs::directory_iterator(path("data/Zornhold/User")))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, (Names{"user.cfg"}));

    // A folder in the way is reported too.
    tmp.write("data/Zornhold/User/blocked", "a file");
    ReportCapture capture;
    // blocked is a plain file, so the folder for user.cfg can't be created.
    EXPECT_FALSE(files.writeFileAtomic("blocked/user.cfg", kDirUser, String("x")));
    EXPECT_NE(ReportCapture::joined().find("Couldn't write"), std::string::npos);
}

} // namespace

namespace {

TEST_F(FileSystemTest, FileTimesAndPlainFileOperations)
{
    ASSERT_TRUE(zip("app/Assets/assets001.zip", {{"dated.txt", "z"}}));
    tmp.write("app/Assets/loose.txt", "abc");
    FileSystem& files = installFiles();
    files.openArchives();

    FileTime t;
    ASSERT_TRUE(files.getFileTime("dated.txt", kDirAssets, t)); // the archive entry's date
    EXPECT_EQ(t.year, 124);
    EXPECT_EQ(t.month, 4);
    EXPECT_EQ(t.day, 17);
    EXPECT_EQ(t.hour, 12);
    EXPECT_FALSE(files.getFileTime("dated.txt", kDirUserReadOnly, t));
    EXPECT_TRUE(files.isFileNewer("loose.txt", "dated.txt", kDirAssets)); // written today
    EXPECT_FALSE(files.isFileNewer("dated.txt", "loose.txt", kDirAssets));
    // A missing first file is never newer; an existing one is newer than a missing one.
    EXPECT_FALSE(files.isFileNewer("none.txt", "loose.txt", kDirAssets));
    EXPECT_TRUE(files.isFileNewer("loose.txt", "none.txt", kDirAssets));

    FileTime a, b;
    a.year = b.year = 120;
    a.second = 1;
    // Only the seconds differ, and that is enough. Equal times are not later, so the test is
    // strict.
    EXPECT_TRUE(FileIO::isTimeLater(a, b));
    EXPECT_FALSE(FileIO::isTimeLater(b, a));
    EXPECT_FALSE(FileIO::isTimeLater(a, a));
    EXPECT_FALSE(FileIO::getModifiedTime(path("none"), t));
    // On failure the year is left at 0 rather than at some earlier file's.
    EXPECT_EQ(t.year, 0);

    EXPECT_EQ(FileIO::getFileSize(path("app/Assets/loose.txt")), 3);
    // -1 keeps a missing file apart from an empty one.
    EXPECT_EQ(FileIO::getFileSize(path("none")), -1);
    std::vector<char> bytes;
    EXPECT_TRUE(FileIO::readWholeFile(path("app/Assets/loose.txt"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_FALSE(FileIO::readWholeFile(path("none"), bytes));

    tmp.write("data/Zornhold/User/old.sav", "x");
    // With false the file stays; the deletion happens only when the flag is true.
    files.removeUserFile("old.sav", false);
    EXPECT_TRUE(fs::exists(path("data/Zornhold/User/old.sav")));
    files.removeUserFile("old.sav", true);
    EXPECT_FALSE(fs::exists(path("data/Zornhold/User/old.sav")));
}

} // namespace
