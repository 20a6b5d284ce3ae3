/*
 * Checks how files and folders are found through an ordered list of search paths, and which folder
 * is given for writing. FileUtils is one object shared by the process, so the fixture saves its
 * root and paths, points it at a temporary tree and restores them afterwards; the writable-folder
 * test does the same with an environment variable.
 */
#include "engine/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using engine::FileUtils;

class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart.
        root_ = fs::temp_directory_path() / ("velmora-files-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "first");
        fs::create_directories(root_ / "Games" / "Quillmar");
        // The two copies of a.txt differ in text, so the content read tells which folder answered;
        // b.txt exists only in the second.
        std::ofstream(root_ / "first" / "a.txt") << "first";
        std::ofstream(root_ / "Games" / "a.txt") << "games";
        std::ofstream(root_ / "Games" / "b.txt") << "only games";
        saved_ = FileUtils::shared().searchPaths();
        savedRoot_ = FileUtils::shared().resourceRoot();
        FileUtils::shared().setResourceRoot(root_.string());
        FileUtils::shared().setSearchPaths({"first"});
        FileUtils::shared().addSearchPath("Games");
    }
    void TearDown() override
    {
        FileUtils::shared().setSearchPaths(saved_);
        FileUtils::shared().setResourceRoot(savedRoot_);
        fs::remove_all(root_);
    }
    fs::path root_;
    std::vector<std::string> saved_;
    std::string savedRoot_;
};

TEST_F(FileUtilsTest, FirstSearchPathWithTheFileWins)
{
    auto& f = FileUtils::shared();
    EXPECT_EQ(f.getStringFromFile("a.txt").value_or(""), "first");
    EXPECT_EQ(f.getStringFromFile("b.txt").value_or(""), "only games");
    EXPECT_FALSE(f.getStringFromFile("c.txt").has_value());
    EXPECT_EQ(f.fullPathForFilename("c.txt"), "");
}

TEST_F(FileUtilsTest, FoldersAreFoundThroughTheSearchPaths)
{
    auto& f = FileUtils::shared();
    EXPECT_TRUE(f.isDirectoryExist("Quillmar"));
    EXPECT_FALSE(f.isFileExist("Quillmar"));
    EXPECT_FALSE(f.isDirectoryExist("a.txt"));
}

TEST(FileUtilsWritable, DataFolderFollowsXdgAndIsPrivate)
{
    fs::path dir = fs::temp_directory_path() / ("velmora-xdg-" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the string getenv returned; afterwards `old` serves
    // only as a null check.
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    std::string path = FileUtils::shared().writablePath();
    EXPECT_EQ(path, (dir / "velmora").string());
    struct stat st = {};
    // Nothing in the test creates this folder, so stat succeeds only if writablePath() made it.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    if (old) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(dir);
}

} // namespace
