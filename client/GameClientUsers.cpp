// The game client's users: the one current profile, made, loaded and deleted
// by the menus' commands, and the list of the profiles on disk.
#include "client/GameClient.h"
#include "engine/commands/CommandSystem.h"
#include "engine/core/Report.h"
#include "engine/files/FileSystem.h"
#include "engine/uservars/UserVarSystem.h"

namespace {

void newUserCommand(const Array<String>&)
{
    if (gGameClient)
        gGameClient->newUser();
}

void loadUserCommand(const Array<String>&)
{
    if (gGameClient)
        gGameClient->loadUser();
}

void deleteUserCommand(const Array<String>&)
{
    if (gGameClient)
        gGameClient->deleteUser();
}

} // namespace

// Ends by loading a user, so once the menus' commands and procs stand, loadUser has set the
// UserName variable and applied the unlocks. The commands are free functions that test gGameClient
// on each call and do nothing without it.
void GameClient::registerUserCommands()
{
    if (gCommandSystem) {
        gCommandSystem->registerCommand("newUser", &newUserCommand, "", "", "Creates a new user", true, 0);
        gCommandSystem->registerCommand("loadUser", &loadUserCommand, "", "", "Loads a user", true, 0);
        gCommandSystem->registerCommand("deleteUser", &deleteUserCommand, "", "", "Deletes the current user", true, 0);
        gCommandSystem->registerInfoProc("getAvailableUsers", &GameClient::getAvailableUsers);
        gCommandSystem->registerVerifyProc("verifyUserName", &GameClient::verifyUserName);
    }
    if (gGameClient)
        gGameClient->loadUser();
}

void GameClient::updateUserNameVar()
{
    if (gUserVarSystem)
        gUserVarSystem->setString("UserName", getUserName());
}

// The old profile is saved and let go before the new one is created. If create() fails there is no
// current profile afterwards, and UserName is still refreshed to match.
void GameClient::newUser()
{
    if (userProfile_)
        userProfile_->save();
    userProfile_.reset();
    auto profile = std::make_unique<UserProfile>();
    if (profile->create()) {
        profile->save();
        userProfile_ = std::move(profile);
    } else {
        reportWarning("A new user needs a name\n");
    }
    updateUserNameVar();
}

bool GameClient::loadUser()
{
    if (userProfile_)
        userProfile_->save();
    userProfile_.reset();
    // The profile is loaded into a local first and becomes current only on success; a failed load
    // leaves none, yet the name and the unlocks are still brought up to date.
    auto profile = std::make_unique<UserProfile>();
    if (profile->load())
        userProfile_ = std::move(profile);
    updateUserNameVar();
    applyUnlocks();
    return userProfile_ != nullptr;
}

void GameClient::deleteUser()
{
    // The profile to delete is the one the UserName variable names, which need not be the current
    // one.
    const String name = UserProfile::reduceName(gUserVarSystem ? gUserVarSystem->getString("UserName") : String());
    if (name.empty())
        return;
    if (gFileSystem)
        gFileSystem->removeUserFile(UserProfile::pathOf(name), true);
    if (userProfile_ && userProfile_->getName().compareNoCase(name) == 0) {
        dropUserProfile();
        updateUserNameVar();
    }
}

void GameClient::getAvailableUsers(Array<Info>& out)
{
    if (!gFileSystem)
        return;
    Array<String> files;
    gFileSystem->listFiles("chars", "usr", files, kDirUser, false, false, false);
    for (String& file : files) {
        FileSystem::removeExtension(file);
        UserProfile profile;
        Info row;
        // A file that fails to load still gets a row, with its bare file name as value and no
        // label set.
        if (profile.load(file))
            row.label = profile.getStoredName();
        row.value = file;
        out.push_back(row);
    }
}
