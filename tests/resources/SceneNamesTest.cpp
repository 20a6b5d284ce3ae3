// The resources the screens load, checked as the screens use them:
//   - every scene file and every companion file (atlas, bitmap font, animation, particles) under resources/ and the
//     generated folder loads;
//   - every widget name a screen's code looks up in its scene file exists there with the type the code casts it to.
// A screen added to the client adds its scene file and the names its code asks for to the table below.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/AnimatedSprite.h"
#include "engine/BitmapFont.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneReader.h"
#include "engine/SpriteFrameCache.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;
using engine::Node;

// What the code casts a looked-up node to.
enum class Type
{
    Node, // any node (the code only places, shows or hides it)
    Widget,
    Panel,
    Button,
    Text,
    TextField,
    CheckBox,
    Image,
    ListView,
    PageView,
};

// Gives the type's name for failure messages. The switch has no default, so a compiler that warns
// about unhandled enumerators points here when a type is added; the line after it serves only
// values outside the enumeration.
const char* typeName(Type t)
{
    switch (t) {
    case Type::Node:
        return "Node";
    case Type::Widget:
        return "a widget";
    case Type::Panel:
        return "Panel";
    case Type::Button:
        return "Button";
    case Type::Text:
        return "Text";
    case Type::TextField:
        return "TextField";
    case Type::CheckBox:
        return "CheckBox";
    case Type::Image:
        return "Image";
    case Type::ListView:
        return "ListView";
    case Type::PageView:
        return "PageView";
    }
    return "?";
}

// Tests a node with the same kind of cast the screens use, so a class derived from the requested
// one passes too: a Panel also counts as a Widget. A dynamic_cast of a null pointer gives null, so
// a null node is of no type and needs no check of its own.
bool isA(Node* n, Type t)
{
    switch (t) {
    case Type::Node:
        // Any existing node will do here, since the code using it relies on nothing beyond the
        // base class.
        return n != nullptr;
    case Type::Widget:
        return dynamic_cast<engine::ui::Widget*>(n) != nullptr;
    case Type::Panel:
        // The scene type called Panel is the engine's Layout class, and Image below is ImageView;
        // the other names match their classes.
        return dynamic_cast<engine::ui::Layout*>(n) != nullptr;
    case Type::Button:
        return dynamic_cast<engine::ui::Button*>(n) != nullptr;
    case Type::Text:
        return dynamic_cast<engine::ui::Text*>(n) != nullptr;
    case Type::TextField:
        return dynamic_cast<engine::ui::TextField*>(n) != nullptr;
    case Type::CheckBox:
        return dynamic_cast<engine::ui::CheckBox*>(n) != nullptr;
    case Type::Image:
        return dynamic_cast<engine::ui::ImageView*>(n) != nullptr;
    case Type::ListView:
        return dynamic_cast<engine::ui::ListView*>(n) != nullptr;
    case Type::PageView:
        return dynamic_cast<engine::ui::PageView*>(n) != nullptr;
    }
    return false;
}

// One name to look up and the type it must have. The path is a plain pointer that owns nothing, so
// its text must live as long as the table: either a string literal or a string kept in one of the
// static deques below.
struct Lookup
{
    const char* path; // a name found anywhere below the root; "Parent/child" looks the child up below that parent
    Type type;
};

// Ties one scene file to the code using it and to the names that code asks for. The user text
// appears only in failure messages, so that a broken name leads straight to the screen it would
// break.
struct SceneNames
{
    // The name as handed to the scene reader, relative to the resource folders and not a path on
    // disk.
    const char* file;
    const char* user; // the code that looks the names up
    std::vector<Lookup> names;
};

// The names the card table looks up once per seat ("UserPanel%d/…" and the per-seat panels), with their paths kept
// for the table's lifetime.
std::vector<Lookup> tableSceneNames()
{
    // Owns the text of the generated paths. The returned entries only point into these strings, so
    // the deque is static and its strings are not changed once they are filled in.
    static std::deque<std::string> paths;
    // Starts with the names that occur once in the table scene; the names that repeat for each of
    // the four seats are appended further down.
    std::vector<Lookup> out = {{"MainPanel", Type::Node},
                               {"InfoPanel", Type::Node},
                               {"txtRoomID", Type::Text},
                               {"txtGameType", Type::Text},
                               {"txtHuPaiType", Type::Text},
                               {"txtGameRound", Type::Text},
                               {"CardBoxPanel", Type::Node},
                               {"CardBoxPanel/txtBackCount", Type::Text},
                               {"OperatePanel", Type::Node},
                               {"OperatePanel/btnChi", Type::Button},
                               {"OperatePanel/btnPeng", Type::Button},
                               {"OperatePanel/btnHu", Type::Button},
                               {"OperatePanel/btnGuo", Type::Button},
                               {"OutLinePanel", Type::Node},
                               {"OutCardAnimate", Type::Node},
                               {"HandCardPanel", Type::Node},
                               {"VoiceTipPanel/txtGameTips", Type::Text},
                               {"Image_2", Type::Node},
                               {"btnGameReady", Type::Button},
                               {"btnQuit", Type::Button},
                               {"btnDismiss", Type::Button},
                               {"btnInviteFriend", Type::Button},
                               {"btnHePai", Type::Button},
                               {"btnNoHePai", Type::Button},
                               {"btnBaoJing0", Type::Button},
                               {"btnBaoJing1", Type::Button},
                               {"btnFunSetting", Type::Button},
                               {"btnFunChat", Type::Button},
                               {"btnFunVoice", Type::Button},
                               {"ChatPanel", Type::Node},
                               {"ChatPanel/ListView_ListA", Type::ListView},
                               {"ChatPanel/ListView_ListB", Type::ListView},
                               {"ChatPanel/Button_A", Type::Button},
                               {"ChatPanel/Button_B", Type::Button},
                               {"ListView_ListA/Panel_Cell", Type::Widget},
                               {"Panel_Cell/Text_Say", Type::Text},
                               {"ListView_ListB/Image_Cell1", Type::Image},
                               {"ListView_ListB/Image_Cell2", Type::Image},
                               {"ListView_ListB/Image_Cell3", Type::Image},
                               {"ListView_ListB/Image_Cell4", Type::Image},
                               {"RoundScore", Type::Node}};
    // Each '%' stands for the seat number, 0 to 3. The position in this list matters as well: the
    // loop at the end finds a path's type again by its index, so the paths must be generated in
    // exactly this order.
    static const std::vector<std::pair<std::string, Type>> perView = {
        {"CardBoxPanel/imgArrow%", Type::Node},
        {"OutPanel%", Type::Node},
        {"ShowPanel%", Type::Node},
        {"DiscardPanel%", Type::Node},
        {"RoundScore/txtWinScore%", Type::Text},
        {"OperateAnimate%", Type::Node},
        {"BaoJingAnimate%", Type::Node},
        {"UserPanel%", Type::Node},
        {"UserPanel%/btnUserHead", Type::Button},
        {"UserPanel%/imgUserBase/txtName", Type::Text},
        {"UserPanel%/imgUserBase/txtTotalScore", Type::Text},
        {"UserPanel%/imgUserBase/txtWinScore", Type::Text},
        {"UserPanel%/imgReadyIcon", Type::Node},
        {"UserPanel%/imgUserTip", Type::Node},
        {"UserPanel%/imgBankerIcon", Type::Image},
        {"UserPanel%/txtLianZhuang", Type::Text},
        {"UserPanel%/img_RoomOwner", Type::Node},
        {"UserPanel%/imgHePaiIcon", Type::Node},
        {"UserPanel%/imgExpress", Type::Image},
        {"UserPanel%/IPPanel", Type::Node},
        {"UserPanel%/IPPanel/IP_Text_Name", Type::Text},
        {"UserPanel%/IPPanel/IP_Text_GameIP", Type::Text},
        {"UserPanel%/IPPanel/IP_Text_GameID", Type::Text},
        {"UserPanel%/IPPanel/Panel_Head", Type::Node},
        {"UserPanel%/ChatStrPanel", Type::Node},
        {"UserPanel%/ChatStrPanel/Text_Str_Say", Type::Text},
        {"UserPanel%/voiceleft", Type::Node}};
    // Filled on the first call only. A second call would otherwise append the same paths again and
    // the list would grow with duplicates; the strings already handed out also have to stay as
    // they are.
    if (paths.empty()) {
        // Seats are the outer loop and patterns the inner one, so the 27 patterns of seat 0 come
        // first, then those of seat 1, giving 4 * 27 = 108 paths.
        for (int view = 0; view < 4; ++view) {
            for (const auto& [pattern, type] : perView) {
                std::string path = pattern;
                // Replaces every '%' in the pattern, however many there are. The digit put in
                // holds no '%', so each round leaves one fewer and the loop ends. For view 2,
                // "UserPanel%/IPPanel" becomes "UserPanel2/IPPanel".
                for (std::size_t at = path.find('%'); at != std::string::npos; at = path.find('%')) {
                    path.replace(at, 1, std::to_string(view));
                }
                paths.push_back(path);
            }
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The remainder leads back to the pattern the path was made from. With 27 patterns, path
        // 28 has remainder 1: it is "OutPanel1", made from the second pattern "OutPanel%" for seat
        // 1.
        out.push_back({paths[i].c_str(), perView[i % perView.size()].second});
    }
    return out;
}

// The same for the rows of the result screens ("UserPanel%d/…").
std::vector<Lookup> resultRowNames(const std::vector<std::pair<std::string, Type>>& perRow, std::vector<Lookup> out)
{
    // A deque keeps its strings in place as it grows, so the pointers handed out stay valid.
    static std::deque<std::string> paths;
    // Expands the per-row names for rows 0 to 3 and appends them to the names that occur once,
    // which the caller passes in as out. Each call adds its own strings to the shared deque, so
    // two scenes using the same name simply get two separate strings.
    for (int row = 0; row < 4; ++row) {
        for (const auto& [name, type] : perRow) {
            // An empty name means the row panel itself and must not leave a trailing slash, since
            // the lookup would then search for a child with an empty name. For row 0, "" gives
            // "UserPanel0" and "txtNickName" gives "UserPanel0/txtNickName".
            paths.push_back("UserPanel" + std::to_string(row) + (name.empty() ? "" : "/" + name));
            // Takes the pointer from the string inside the deque and not from a temporary, which
            // would be destroyed at the end of the statement.
            out.push_back({paths.back().c_str(), type});
        }
    }
    return out;
}

// clang-format off
const std::vector<SceneNames> kScenes = {
    {"platform/prompt/prompt.csb", "common/ui/GamePromptLayer", {
        {"Panel_Parent", Type::Node}, {"Panel_1", Type::Node}, {"Text_prompt", Type::Text},
        {"Button_sure", Type::Button}, {"Button_sure2", Type::Button}, {"Button_cancel", Type::Button}}},
    {"platform/contuineDesk/DissNode.csb", "room/ui/VoteDialogLayer", {
        {"Panel_Chat", Type::Node}, {"Text_Des", Type::Text}, {"Text_Time", Type::Text}, {"Text_5", Type::Text},
        {"Button_Yes", Type::Button}, {"Button_No", Type::Button}, {"PanelCell", Type::Node},
        {"PanelCell/Text_Name", Type::Text}, {"PanelCell/Text_IsAgree", Type::Text}}},
    {"gallery/gallery.csb", "host/gallery/GalleryLayer", {
        {"Text_Status", Type::Text}, {"PageView_Demo", Type::PageView}, {"TextField_Account", Type::TextField},
        {"TextField_Secret", Type::TextField}, {"CheckBox_Secret", Type::CheckBox}, {"Panel_Head", Type::Node},
        {"Button_Prompt", Type::Widget}, {"Button_Select", Type::Widget}, {"Button_Loading", Type::Widget},
        {"ListView_Items", Type::ListView}, {"Panel_Row", Type::Widget}, {"Panel_Row/Text_Row", Type::Text},
        {"Panel_Page", Type::Node}, {"Panel_Page/Text_PageTitle", Type::Text},
        {"Panel_Page/Text_PageBody", Type::Text}, {"Node_Indicators", Type::Node}}},
    {"platform/login/login.csb", "lobby/GameMenu", {
        {"Panel_Parent", Type::Node}, {"Panel_Login", Type::Node}, {"Panel_Regist", Type::Node},
        {"Panel_pact", Type::Node}, {"Button_Quist_Game", Type::Widget}, {"Button_Quist_Game_R", Type::Widget},
        {"Button_Quist_Game_RT", Type::Widget}, {"Button_Login", Type::Widget}, {"Button_Regist", Type::Widget},
        {"Button_Account_Clear", Type::Widget}, {"Text_Account_Login", Type::Text},
        {"Text_Account_Login_R", Type::Text}, {"Button_Wei_Xin", Type::Widget}, {"Button_Pact", Type::Widget},
        {"Button_pactClose", Type::Widget}, {"CheckBox_Secret", Type::CheckBox}, {"Check_Pact", Type::CheckBox},
        {"TextField_Account", Type::TextField}, {"TextField_Secret", Type::TextField},
        {"TextField_Account_R", Type::TextField}, {"TextField_Secret_R", Type::TextField},
        {"TextField_Extension", Type::TextField}}},
    {"platform/platformUi/platform.csb", "lobby/GamePlatform", {
        {"Panel_Parent", Type::Node}, {"Panel_Up", Type::Node}, {"Panel_Down", Type::Node},
        {"_NoticeBG", Type::Node}, {"_NoticeBG/Text_1", Type::Node}, {"Image_Head_bg", Type::Node},
        {"Text_nickName", Type::Text}, {"Text_money", Type::Text}, {"Text_fangka", Type::Text}, {"Text_id", Type::Text},
        {"Button_BuyCard", Type::Widget}, {"Button_notice", Type::Widget}, {"Button_sign", Type::Widget},
        {"Button_exit", Type::Widget}, {"Button_service", Type::Widget}, {"Button_set", Type::Widget},
        {"Button_exchange", Type::Widget}, {"Button_popularize", Type::Widget}, {"Button_friend", Type::Widget},
        {"Button_task", Type::Widget}, {"Button_activity", Type::Widget}, {"Button_store", Type::Widget},
        {"Button_rank", Type::Widget}, {"Button_bank", Type::Widget}, {"Button_task/Image_Prompt", Type::Node},
        {"Button_activity/Image_Prompt", Type::Node}}},
    {"platform/platformUi/chooseRoom.csb", "lobby/ChooseRoom", {
        {"Panel_Page", Type::Node}, {"Panel_Cell", Type::Widget}, {"Panel_Cell1", Type::Widget},
        {"Panel_Cell2", Type::Widget}}},
    {"platform/platformUi/room.csb", "lobby/GameRoom", {
        {"PageView_Room", Type::PageView}, {"Panel_Page", Type::Node}, {"Panel_Cell", Type::Widget},
        {"Panel_Cell/Image_4", Type::Image}, {"Panel_Cell/Text_PeopleCount", Type::Text},
        {"Panel_Cell/Text_MoneyLimit", Type::Text}}},
    {"platform/platformUi/desk.csb", "lobby/GameDesk", {
        {"PageView_Room", Type::PageView}, {"Panel_Page", Type::Node}, {"Panel_Cell", Type::Widget},
        {"Panel_Cell/Text_deskName", Type::Text}, {"Panel_Cell/Text_count", Type::Text},
        {"Panel_Cell/LoadingBar_count", Type::Widget}, {"Panel_Cell/Text_people", Type::Text},
        {"Panel_Cell/Text_Limit", Type::Text}, {"Panel_Cell/Image_Lock", Type::Node}}},
    {"platform/platformUi/SetUpRoom.csb", "lobby/GameSetUpRoomLayer", {
        {"Button_JuShu1", Type::CheckBox}, {"Button_JuShu2", Type::CheckBox}, {"Button_Zhuang1", Type::CheckBox},
        {"Button_Zhuang2", Type::CheckBox}, {"Button_HuPai1", Type::CheckBox}, {"Button_HuPai2", Type::CheckBox},
        {"Button_Return", Type::Widget}, {"Button_Create", Type::Widget}}},
    {"platform/platformUi/JoinRoom.csb", "lobby/GameJoinRoomLayer", {
        {"AtlasLabel_1", Type::Widget}, {"AtlasLabel_6", Type::Widget}, {"0", Type::Widget}, {"9", Type::Widget},
        {"x", Type::Widget}, {"c", Type::Widget}, {"Button_return", Type::Widget}}},
    {"platform/platformUi/game.csb", "lobby/GameLists", {
        {"PageView_Game", Type::PageView}, {"Panel_Page", Type::Node}, {"Panel_Page/Panel_Cell", Type::Widget}}},
    {"platform/set/set.csb", "lobby/GameSetLayer", {
        {"Panel_Set", Type::Node}, {"Button_Music", Type::Button}, {"Button_Effect", Type::Button},
        {"Button_PTH", Type::Button}, {"Button_YXH", Type::Button}, {"Button_Close", Type::Button},
        {"Button_Dismiss", Type::Button}, {"Sprite_music", Type::Node}, {"Sprite_effect", Type::Node},
        {"Button_PTH/Sprite_Icon", Type::Node}, {"Button_YXH/Sprite_Icon", Type::Node}}},
    {"platform/exit/exitGame.csb", "lobby/GameExitLayer", {
        {"Panel_Exit", Type::Node}, {"Button_exit", Type::Button}, {"Button_exchange", Type::Button},
        {"Button_close", Type::Button}}},
    {"platform/passwordInput/passwordInput.csb", "lobby/GamePasswordInput", {
        {"Button_close", Type::Button}, {"Button_enter", Type::Button}, {"TextField_password", Type::TextField}}},
    {"Quillmar/uiWantEatCardScene.csb", "games/quillmar/ui/WantEatCardList", {
        {"MainPanel", Type::Node}, {"EatCardPanel", Type::Panel},
        {"ComparePanel1", Type::Panel}, {"ComparePanel2", Type::Panel}, {"EatCardPanel/btnItem", Type::Button},
        {"ComparePanel1/btnItem", Type::Button}, {"EatCardPanel/btnClose", Type::Button}}},
    {"Quillmar/uiHePaiDialogScene.csb", "games/quillmar/ui/GameHePaiDialog", {
        {"MainPanel", Type::Node}, {"HePaiPanel1", Type::Node}, {"HePaiPanel2", Type::Node},
        {"HePaiPanel1/btnCancel", Type::Button}, {"HePaiPanel1/btnConfirm", Type::Button},
        {"HePaiPanel2/btnCancel", Type::Button}, {"HePaiPanel2/btnConfirm", Type::Button}}},
    {"Quillmar/uiGameTableScene.csb", "games/quillmar/ui/GameTableUI", tableSceneNames()},
    {"Quillmar/uiRoundResultScene.csb", "games/quillmar/ui/GameResultRound",
     resultRowNames({{"", Type::Node}, {"imgHuBack", Type::Node}, {"imgRltType", Type::Image},
                     {"imgBankerIcon", Type::Node}, {"txtNickName", Type::Text}, {"txtFntRltScore", Type::Node},
                     {"imgHeadBack", Type::Node}, {"imgHuBack/txtHuType", Type::Text}},
                    {{"MainPanel", Type::Node}, {"btnConfirm", Type::Button}})},
    {"Quillmar/uiFinishResultScene.csb", "games/quillmar/ui/GameResultFinish",
     resultRowNames({{"", Type::Panel}, {"txtNickName", Type::Text}, {"imgHeadBack", Type::Node},
                     {"imgBigWinner", Type::Node}, {"imgPaoWang", Type::Node}, {"imgOpenUser", Type::Node},
                     {"txtFtnHuCount", Type::Node}, {"txtFtnZhuangCount", Type::Node},
                     {"txtFtnPaoCount", Type::Node}, {"txtFtnWinScore", Type::Node}},
                    {{"MainPanel", Type::Node}, {"imgShine", Type::Node}, {"imgTitle", Type::Image},
                     {"btnReturn", Type::Button}, {"btnShare", Type::Button}})},
};
// clang-format on

const fs::path kSourceResources = VELMORA_TEST_SOURCE_RESOURCES;
// Like the source folder above, this comes from a macro the build has to define. Both folders are
// always searched in the same order, source first and generated second.
const fs::path kGeneratedResources = VELMORA_TEST_GENERATED_RESOURCES;

// Reads in binary mode, so the bytes arrive without any line-end conversion. A file that cannot be
// opened yields an empty string, which matches no format and is therefore passed over by the
// search below.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The resource name of a file under one of the two folders.
std::string resourceName(const fs::path& file)
{
    // Tries both folders and takes the one the file lies under, because the loaders are to be
    // given the same kind of relative name that the screens use.
    for (const fs::path& root : {kSourceResources, kGeneratedResources}) {
        // Works on the path text alone and does not touch the disk. A file outside this root comes
        // out starting with "..": "/a/res/x.json" against "/a/gen" gives "../res/x.json", so the
        // leading dot tells that the other root is the right one. An empty result means that no
        // relative path can be formed.
        const auto rel = file.lexically_relative(root);
        if (!rel.empty() && rel.native()[0] != '.') {
            // The generic form uses forward slashes on every platform, as the resource names in
            // the scene table do.
            return rel.generic_string();
        }
    }
    // The file is under neither root; its full path at least names it in the failure message.
    return file.generic_string();
}

// Every file of both folders whose text says it is of `format` (the "format" key of our JSON files).
std::vector<fs::path> filesOfFormat(const std::string& format)
{
    std::vector<fs::path> out;
    // Searches the text for the key instead of parsing JSON, which is enough to sort the files.
    // Only two spellings are recognised, with one space after the colon and with none; a file
    // formatted in another way would not be found.
    const std::string key = "\"format\": \"" + format + "\"", compact = "\"format\":\"" + format + "\"";
    for (const fs::path& root : {kSourceResources, kGeneratedResources}) {
        std::error_code ec;
        // The error_code form does not throw. If a folder does not exist, ec is set and the loop
        // body never runs, so the problem shows up as too few files in the test that counts them.
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path().filename() == ".assetgen") {
                // Keeps the iterator from descending into this directory. It has to be called
                // while the iterator stands on the entry, before the increment that the continue
                // leads to.
                it.disable_recursion_pending();
                continue;
            }
            // The order of the conditions matters: directories are turned away first, since they
            // have no meaningful file size. Files above 4 MiB (4,194,304 bytes), pictures and
            // sound are skipped so that they are not read into memory for a text search.
            if (!it->is_regular_file() || it->file_size() > 4 * 1024 * 1024 || it->path().extension() == ".png" ||
                it->path().extension() == ".mp3") {
                continue;
            }
            const std::string text = read(it->path());
            if (text.find(key) != std::string::npos || text.find(compact) != std::string::npos) {
                out.push_back(it->path());
            }
        }
    }
    return out;
}

// Follows a path part by part, each part being searched for below the node found before it.
// "Panel_A/Text_T" first finds Panel_A and then Text_T below it. Gives null as soon as one part is
// not found, and also for a null root.
Node* lookUp(Node* root, const std::string& path)
{
    Node* at = root;
    std::size_t start = 0;
    // Ends the walk when a part was not found, so that the next part is not looked up on a null
    // node.
    while (at != nullptr) {
        const std::size_t slash = path.find('/', start);
        // Cuts out the part between start and the next slash, or everything up to the end when
        // there is no further slash.
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // The first part may name the root itself, which a search among its children would not
        // find. For later parts start is above 0, so they must lie below the current node even if
        // that node has the same name.
        at = at->getName() == name && start == 0 ? at : at->findChildByName(name);
        // Without a further slash this was the last part, and at holds the answer, found or null.
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return at;
}

// Each test gets a fresh fixture, so the headless app is set up before the test body starts and
// stays alive until it has ended. The loaders are only used in that time.
class ResourcesTest : public ::testing::Test
{
protected:
    engine::HeadlessApp app;
};

TEST_F(ResourcesTest, EveryFileOfOurFormatsLoads)
{
    // Pairs a format key with the loader the client uses for it. The loader takes a resource name
    // and reports only whether loading worked, so results as different as a node, a font and a
    // cache entry can be handled by one loop.
    struct Format
    {
        const char* format;
        std::function<bool(const std::string&)> load;
        std::size_t atLeast; // files of it the client has now: a folder that went missing is a failure
    };
    const std::vector<Format> formats = {
        {"velmora-scene", [](const std::string& n) { return engine::SceneReader::load(n) != nullptr; }, 5},
        {"velmora-atlas",
         [](const std::string& n) {
             // Unlike the other loaders this one leaves its result in the Director's frame cache,
             // so its return value is passed on directly instead of being compared with null.
             return engine::Director::getInstance()->getSpriteFrameCache()->addSpriteFramesWithFile(n);
         },
         1},
        {"velmora-bmfont", [](const std::string& n) { return engine::BitmapFont::load(n) != nullptr; }, 1},
        {"velmora-animations", [](const std::string& n) { return engine::AnimatedSprite::loadFile(n) != nullptr; }, 1},
        {"velmora-particles", [](const std::string& n) { return engine::ParticleSystem::create(n) != nullptr; }, 1},
    };
    for (const Format& f : formats) {
        const auto files = filesOfFormat(f.format);
        // The loop below passes without checking anything when no file was found, so the minimum
        // count is what makes an empty search fail. EXPECT rather than ASSERT lets the other
        // formats still be checked.
        EXPECT_GE(files.size(), f.atLeast)
            << f.format << " under " << kSourceResources << " and " << kGeneratedResources;
        for (const fs::path& file : files) {
            // Loads by resource name and not by the path found on disk, so the search through the
            // resource folders is tested as well.
            EXPECT_TRUE(f.load(resourceName(file))) << f.format << ": " << resourceName(file) << " does not load";
        }
    }
}

TEST_F(ResourcesTest, EveryNameTheCodeLooksUpIsInItsSceneFileWithItsType)
{
    for (const SceneNames& scene : kScenes) {
        // Owns the whole scene for the inner loop. The nodes looked up below are plain pointers
        // into it and are valid only while root is.
        auto root = engine::SceneReader::load(scene.file);
        // Ends the test at once, because the lookups below need a root. Scenes later in the table
        // are then not checked in this run.
        ASSERT_TRUE(root) << scene.file << " (used by " << scene.user << ") does not load";
        for (const Lookup& lookup : scene.names) {
            // Repeats the lookup a screen makes. A path with several parts must find each part
            // below the one before, so a name that moved to another parent is reported although it
            // is still in the scene.
            Node* node = lookUp(root.get(), lookup.path);
            ASSERT_NE(node, nullptr) << scene.file << " has no \"" << lookup.path << "\" (" << scene.user
                                     << " looks it up)";
            // A wrong type is only recorded and the loop goes on, so one run lists all wrong types
            // up to the first name that is absent.
            EXPECT_TRUE(isA(node, lookup.type)) << scene.file << ": \"" << lookup.path << "\" is not "
                                                << typeName(lookup.type) << " (" << scene.user << " casts it)";
        }
    }
}

// Guards the test above against passing for the wrong reason: if lookUp or isA accepted
// everything, the table would look correct whatever the scene files held.
TEST_F(ResourcesTest, ANameMissingOrOfAnotherTypeIsCaught)
{
    // The checks of the table above, on a small scene: a name that is absent and one of the wrong type fail them.
    auto root = engine::SceneReader::loadFromString(R"({"format": "velmora-scene", "version": 1,
      "root": {"type": "Node", "name": "root", "children": [
        {"type": "Panel", "name": "Panel_A", "children": [{"type": "Text", "name": "Text_T"}]},
        {"type": "Text", "name": "Text_T2"}]}})",
                                                    "probe");
    ASSERT_TRUE(root);
    EXPECT_TRUE(isA(lookUp(root.get(), "Panel_A/Text_T"), Type::Text));
    // Text_T does exist in this scene, but under Panel_A. A search that ignored the parent would
    // find it, so null shows that the first part really limits the second.
    EXPECT_EQ(lookUp(root.get(), "Text_T2/Text_T"), nullptr); // not below that parent
    EXPECT_EQ(lookUp(root.get(), "Button_None"), nullptr);
    EXPECT_FALSE(isA(lookUp(root.get(), "Text_T2"), Type::Button));
    EXPECT_FALSE(isA(lookUp(root.get(), "Panel_A"), Type::Text));
    // A Panel is accepted where the code needs only a Widget, because the check goes by class
    // derivation and not by an exact match.
    EXPECT_TRUE(isA(lookUp(root.get(), "Panel_A"), Type::Widget));
}

} // namespace
} // namespace velmora::test
