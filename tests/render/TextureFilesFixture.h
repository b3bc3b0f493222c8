// The graphics service without a display over the platform's file system in
// a temporary folder: the asset folder (root/app/Assets), the user folder
// (root/data/Zornhold/User) and its asset override folder
// (root/data/Zornhold/Assets), for the texture tools and the image writers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/commands/CommandSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/uservars/UserVarSystem.h"
#include "render/textures/TgaImage.h"
#include "tests/support/ReportCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestGraphicsSystem.h"
#include "tests/support/TestPlatformSystem.h"

// Puts the engine's services on top of a temporary folder for each test and takes them down
// afterwards. A test lays down sources with writeAssetTga, drives the tools through run, and reads
// the results back with readBytes or readTga at the places assetPath, userPath and overridePath
// name. All of these share root, so nothing they touch lies outside the temporary folder.
class TextureFilesTest : public ::testing::Test {
protected:
    using Bytes = std::vector<uint8_t>;

    void SetUp() override
    {
        PlatformSystem::install(new TestPlatformSystem);
        // The file system is rooted in the temporary folder, so it has to be in place before a
        // later service or a test asks for a file.
        FileSystem::install(new TestFileSystem(root.str()), "Assets");
        CommandSystem::create();
        UserVarSystemBase::install(new UserVarSystemBase());
        RandomSystem::create();
        graphics = new TestGraphicsSystem;
        GraphicsSystem::install(graphics);
        graphics->init();
    }
    void TearDown() override
    {
        // The exact reverse of SetUp, so each service goes while those installed before it still
        // stand.
        GraphicsSystem::destroy();
        RandomSystem::destroy();
        UserVarSystemBase::destroy();
        CommandSystem::destroy();
        FileSystem::destroy();
        PlatformSystem::destroy();
    }

    void run(const String& line) { gCommandSystem->execute(line, true, CommandSource::Console); }

    std::filesystem::path assetPath(const std::string& name) const { return root.path() / "app/Assets" / name; }
    std::filesystem::path userPath(const std::string& name) const { return root.path() / "data/Zornhold/User" / name; }
    std::filesystem::path overridePath(const std::string& name) const
    {
        return root.path() / "data/Zornhold/Assets" / name;
    }

    // A TGA of the given header fields and pixel bytes (B, G, R(, A) as stored) below the asset folder.
    void writeAssetTga(const std::string& name, int width, int height, int depth, const Bytes& pixels,
                       const std::string& imageId = "", uint8_t descriptor = 0)
    {
        TgaHeader header;
        // The length has one byte in the header, so an id may have at most 255 characters.
        header.imageIdLength = static_cast<uint8_t>(imageId.size());
        header.imageType = 2;
        header.width = static_cast<uint16_t>(width);
        header.height = static_cast<uint16_t>(height);
        header.pixelDepth = static_cast<uint8_t>(depth);
        header.imageDescriptor = descriptor;
        Bytes file;
        header.write(file);
        file.insert(file.end(), imageId.begin(), imageId.end());
        // The pixels are not measured against width, height and depth, which lets a test write a
        // file that is too short on purpose.
        file.insert(file.end(), pixels.begin(), pixels.end());
        root.write("app/Assets/" + name, std::string(file.begin(), file.end()));
    }

    static Bytes readBytes(const std::filesystem::path& path)
    {
        // Binary mode keeps line-end translation away from the pixel bytes. A file that cannot be
        // opened gives an empty vector.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool readTga(const std::filesystem::path& path, TgaImage& image)
    {
        const Bytes bytes = readBytes(path);
        return readTgaImage(image, std::vector<char>(bytes.begin(), bytes.end()));
    }

    TempDir root;
    // Set anew by SetUp; not to be used once TearDown has destroyed the graphics service.
    TestGraphicsSystem* graphics = nullptr;
};
