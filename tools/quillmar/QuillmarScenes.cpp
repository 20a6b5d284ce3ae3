// velmora-quillmar-scenes: writes the card game's scene files whose layout is regular — the table with its four seat
// panels ("Quillmar/uiGameTableScene.csb"), the round result with its four rows ("Quillmar/uiRoundResultScene.csb")
// and the final tally with its four columns ("Quillmar/uiFinishResultScene.csb") — in our JSON scene format
// (docs/scene-format.md). The chi lists and the he-pai dialog are written by hand in resources/Quillmar/.
//
// Usage: velmora-quillmar-scenes OUTPUT_FOLDER. Exit 0 on success, 1 when a file cannot be written, 2 on a usage
// error. The output depends on nothing but this file, so it is the same on every machine.
//
// Index: 1. a small JSON node builder; 2. shared pieces (texts, buttons); 3. the table; 4. the round result;
// 5. the final tally; 6. main.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------------------------
// 1. A node of a scene file, written as JSON
// ---------------------------------------------------------------------------------------------------------------------

std::string quote(const std::string& text)
{
    // Escapes double quotes and backslashes. The bytes of UTF-8 texts such as 总胡 pass through
    // untouched, as none of them can equal either character; a line break would pass too and make
    // the JSON invalid, so texts must stay on one line.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string number(double v)
{
    char buffer[32];
    // %g gives six significant digits and drops trailing zeros: 300.0 becomes 300 and 74 * 0.42
    // becomes 31.08. From a million on it would switch to exponent form and lose digits.
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

struct Colour
{
    // With alpha left at 255 json() writes three numbers, such as [232, 193, 90]; another alpha
    // adds a fourth.
    int r, g, b, a = 255;
    std::string json() const
    {
        return a == 255 ? "[" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + "]"
                        : "[" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
                              std::to_string(a) + "]";
    }
};

// One scene node and its subtree, held by value. The setters append a property and return the
// node, so calls can be chained. add() stores its own copy of a named node, so a node must be
// finished before it is added: changes to the original afterwards don't reach the tree.
class N
{
public:
    N(std::string type, std::string name) : type_(std::move(type)), name_(std::move(name)) {}

    // `json` must already be valid JSON and is written as it stands, which is how whole objects
    // such as backgrounds get in; plain strings go through text(), which quotes them. An existing
    // key is not replaced: setting it twice writes it twice.
    N& set(const std::string& key, const std::string& json)
    {
        props_.emplace_back(key, json);
        return *this;
    }
    N& text(const std::string& key, const std::string& value) { return set(key, quote(value)); }
    N& num(const std::string& key, double value) { return set(key, number(value)); }
    N& flag(const std::string& key, bool value) { return set(key, value ? "true" : "false"); }
    N& at(double x, double y) { return set("position", "[" + number(x) + ", " + number(y) + "]"); }
    N& size(double w, double h) { return set("size", "[" + number(w) + ", " + number(h) + "]"); }
    N& anchor(double x, double y) { return set("anchor", "[" + number(x) + ", " + number(y) + "]"); }
    N& hidden() { return flag("visible", false); }
    N& z(int order) { return num("zOrder", order); }
    N& tag(int t) { return num("tag", t); }
    N& rotation(double degrees) { return num("rotation", degrees); }
    N& scale(double s) { return num("scale", s); }
    N& colour(const std::string& key, Colour c) { return set(key, c.json()); }
    N& add(N child)
    {
        children_.push_back(std::move(child));
        return *this;
    }

    // Appends this node and its children, depth first. It writes no comma or line break after the
    // closing brace, because the caller knows whether a sibling follows. A node without children
    // stays on one line.
    void write(std::string& out, int depth) const
    {
        const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
        out += pad + "{\"type\": " + quote(type_) + ", \"name\": " + quote(name_);
        for (const auto& [key, value] : props_) {
            out += ", " + quote(key) + ": " + value;
        }
        if (!children_.empty()) {
            out += ", \"children\": [\n";
            for (std::size_t i = 0; i < children_.size(); ++i) {
                children_[i].write(out, depth + 1);
                out += i + 1 < children_.size() ? ",\n" : "\n";
            }
            out += pad + "]";
        }
        out += "}";
    }

private:
    std::string type_;
    std::string name_;
    // A list instead of a map, so properties appear in the order they were set. The second string
    // is finished JSON, not raw text.
    std::vector<std::pair<std::string, std::string>> props_;
    std::vector<N> children_;
};

std::string sceneFile(const N& root, const std::vector<std::string>& atlases)
{
    std::string out = "{\n\"format\": \"velmora-scene\",\n\"version\": 1,\n";
    if (!atlases.empty()) {
        out += "\"atlases\": [";
        for (std::size_t i = 0; i < atlases.size(); ++i) {
            out += (i != 0 ? ", " : "") + quote(atlases[i]);
        }
        out += "],\n";
    }
    out += "\"root\":\n";
    root.write(out, 0);
    out += "\n}\n";
    return out;
}

// ---------------------------------------------------------------------------------------------------------------------
// 2. Shared pieces
// ---------------------------------------------------------------------------------------------------------------------

// The palette of the table (LOOK.md).
constexpr Colour kCream{243, 230, 200};
constexpr Colour kSecondary{191, 175, 142};
constexpr Colour kGold{232, 193, 90};
constexpr Colour kInk{30, 27, 24};
constexpr Colour kDarkBrown{110, 50, 10};
// The brush-style font of titles, numbers and operation words; other texts use the system font.
const std::string kBrush = "brush";
const std::string kTable = "Quillmar/Table/";

// `size` is the font size. The node gets no box, so callers that need alignment or a fixed width
// add size() themselves, as the chat bubble does.
N text(const std::string& name, const std::string& value, double size, Colour colour)
{
    N t("Text", name);
    t.text("text", value).num("fontSize", size).colour("textColor", colour);
    return t;
}

N brushText(const std::string& name, const std::string& value, double size, Colour colour)
{
    N t = text(name, value, size, colour);
    t.text("font", kBrush);
    return t;
}

// Takes the full resource path, unlike the button helpers, because pictures come from several
// folders.
N image(const std::string& name, const std::string& picture)
{
    N i("Image", name);
    i.text("image", picture);
    return i;
}

// A button of one of the framed kinds with a title (gold: confirm, dark: cancel).
N titledButton(const std::string& name, const std::string& title, bool gold, double w = 200, double h = 74)
{
    const std::string kind = gold ? "btnGold" : "btnDark";
    N b("Button", name);
    // The title scales with the height: 74 gives a font size of 31.08, 48 gives 20.16. The pressed
    // picture is found by its _press suffix, so both files must exist under Quillmar/Table/.
    b.text("normal", kTable + kind + ".png")
        .text("pressed", kTable + kind + "_press.png")
        .size(w, h)
        .text("title", title)
        .text("titleFont", kBrush)
        .num("titleSize", h * 0.42)
        .colour("titleColor", gold ? kDarkBrown : kCream);
    return b;
}

N iconButton(const std::string& name, const std::string& picture)
{
    N b("Button", name);
    b.text("normal", kTable + picture + ".png").text("pressed", kTable + picture + "_press.png");
    return b;
}

N roundButton(const std::string& name, const std::string& picture)
{
    N b("Button", name);
    b.text("normal", kTable + picture + ".png")
        .text("pressed", kTable + picture + "_press.png")
        .text("disabled", kTable + picture + "_dis.png");
    return b;
}

// A full-screen panel that shades the table and takes every touch under a dialog.
N shadePanel(const std::string& name, int opacity)
{
    // 1280 × 800 is the design size used by all three scenes, so children are placed in screen
    // coordinates.
    N p("Panel", name);
    p.size(1280, 800)
        .flag("touchEnabled", true)
        .set("background", "{\"color\": [0, 0, 0], \"opacity\": " + std::to_string(opacity) + "}");
    return p;
}

// ---------------------------------------------------------------------------------------------------------------------
// 3. The table
// ---------------------------------------------------------------------------------------------------------------------

// Where each view seat's parts sit (MainPanel space unless said). View 0 is the player at the bottom, 1 the left, 2
// the top, 3 the right.
struct SeatLayout
{
    // y grows upwards here: view 0 at the bottom has y 300, view 2 at the top 690.
    double panelX, panelY;             // centre of the 190 × 190 seat panel
    // The position is the panel's lower left corner, as for the exposed groups: view 0's row
    // covers x 1040 to 1265 and y 20 to 340.
    double outX, outY, outW, outH;     // discard row
    double showX, showY, showW, showH; // exposed groups
    double discardX, discardY;         // the current card
    double scoreX, scoreY;             // floating score change
    double operateX, operateY;         // operation animation
    double baoJingX, baoJingY;         // bao-jing animation
    // Panel space: the expression, the chat bubble (anchor x), the details panel (anchor x, y).
    double expressX, expressY;
    // With anchor 0 the bubble extends to the right, with 1 to the left. View 3 at the right edge
    // uses 1: its panel starts at x 1090, so the 300 wide bubble covers 780 to 1080 and stays on
    // screen.
    double chatX, chatY, chatAnchorX;
    // View 2 anchors the details at their top edge: 595 + 170 = 765 is the top, and the height of
    // 150 reaches down to 615. Anchored at the bottom they would rise to 915, beyond the screen
    // height of 800.
    double ipX, ipY, ipAnchorX, ipAnchorY;
};

// Filled by position, 27 numbers per seat in the field order; the first line of each row ends with
// the score position. Since all fields are doubles, a missing number would shift the rest without
// a compile error and leave ipAnchorY at 0. The index is the view number.
constexpr SeatLayout kSeats[4] = {
    // view 0: bottom left; the discards in the bottom right corner
    {95,  300, 1040, 20,  225, 320, 20,  15,  225, 180, 640, 412, 240, 350,
     640, 250, 200,  380, 250, 130, 200, 140, 0,   200, 20,  0,   0},
    // view 1: left
    {95,  560, 200, 235, 330, 205, 200, 455, 225, 175, 495, 540, 240, 610,
     330, 520, 200, 640, 250, 125, 200, 130, 0,   200, 40,  0,   0},
    // view 2: top; the discards left of the head, the groups right of the current card
    {500, 690, 215, 592, 225, 180, 700, 615, 225, 175, 640, 672, 500, 565,
     640, 600, 640, 730, 250, 100, 200, 110, 0,   200, 170, 0,   1},
    // view 3: right
    {1185, 560, 750,  235, 330, 205, 860, 455, 225, 175, 785, 540, 1040, 610,
     950,  520, 1080, 640, -60, 125, -10, 130, 1,   -10, 40,  1,   0},
};

// Builds one seat in its own 190 × 190 space. `view` must be 0 to 3, as it indexes kSeats
// unchecked. Child names are the same in all four seats, so a child is told apart by its parent,
// UserPanel0 to UserPanel3.
N seatPanel(int view)
{
    const SeatLayout& s = kSeats[view];
    N panel("Panel", "UserPanel" + std::to_string(view));
    panel.size(190, 190).anchor(0.5, 0.5).at(s.panelX, s.panelY).hidden().z(10);

    N head("Button", "btnUserHead");
    head.text("normal", kTable + "imgHeadFrame.png").at(95, 125).tag(view);
    panel.add(head);

    N base = image("imgUserBase", kTable + "imgUserBase.png");
    base.size(190, 58).at(95, 30);
    base.add(text("txtName", "", 20, kCream).at(95, 42));
    base.add(brushText("txtTotalScore", "总胡:0", 18, kGold).at(58, 15));
    base.add(brushText("txtWinScore", "0胡", 18, kCream).at(150, 15));
    panel.add(base);

    // State marks start hidden. The z orders keep larger pop-ups on top: marks 3, voice 4,
    // expression 20, bubble 30, details 40.
    panel.add(image("imgReadyIcon", kTable + "imgReady.png").at(95, 72).hidden().z(3));
    panel.add(image("imgUserTip", kTable + "imgUserTip.png").at(95, 125).hidden().z(3));
    panel.add(image("imgBankerIcon", "Quillmar/imgBanker1.png").at(45, 168).hidden().z(3));
    panel.add(brushText("txtLianZhuang", "x2", 22, kGold).at(45, 136).hidden().z(3));
    panel.add(image("img_RoomOwner", kTable + "imgRoomOwner.png").at(145, 168).hidden().z(3));
    panel.add(image("imgHePaiIcon", kTable + "imgHePaiIcon.png").at(145, 82).hidden().z(3));
    panel.add(image("imgExpress", "Games/Quillmar/Express/express1.png").at(s.expressX, s.expressY).hidden().z(20));
    panel.add(image("voiceleft", kTable + "imgVoicePlay.png").at(160, 150).hidden().z(4));

    N chat("Panel", "ChatStrPanel");
    chat.size(300, 70)
        .anchor(s.chatAnchorX, 0.5)
        .at(s.chatX, s.chatY)
        .hidden()
        .z(30)
        .set("background", "{\"image\": \"" + kTable + "imgChatBubble.png\"}");
    N say = text("Text_Str_Say", "", 20, kInk);
    say.size(276, 60).text("hAlign", "center").text("vAlign", "center").at(150, 35);
    chat.add(say);
    panel.add(chat);

    N ip("Panel", "IPPanel");
    ip.size(330, 150)
        .anchor(s.ipAnchorX, s.ipAnchorY)
        .at(s.ipX, s.ipY)
        .hidden()
        .z(40)
        .set("background", "{\"image\": \"" + kTable + "imgIPBg.png\"}");
    N headBox("Panel", "Panel_Head");
    headBox.size(80, 80).at(18, 35);
    ip.add(headBox);
    ip.add(text("IP_Text_Name", "", 22, kCream).anchor(0, 0.5).at(112, 112));
    ip.add(text("Label_IP", "IP:", 18, kSecondary).anchor(0, 0.5).at(112, 75));
    ip.add(text("IP_Text_GameIP", "", 18, kCream).anchor(0, 0.5).at(146, 75));
    ip.add(text("Label_ID", "ID:", 18, kSecondary).anchor(0, 0.5).at(112, 40));
    ip.add(text("IP_Text_GameID", "", 18, kCream).anchor(0, 0.5).at(146, 40));
    panel.add(ip);
    return panel;
}

// Two tabs over two lists. Both lists fill the same rectangle and ListView_ListB starts hidden, so
// the phrases show first and switching tabs means swapping the lists' visibility.
N chatPanel()
{
    N panel("Panel", "ChatPanel");
    panel.size(440, 560)
        .anchor(0.5, 0.5)
        .at(1000, 420)
        .hidden()
        .z(60)
        .flag("touchEnabled", true)
        .set("background", "{\"image\": \"" + kTable + "imgChatPanelBg.png\"}");
    N tabA("Button", "Button_A");
    tabA.text("normal", kTable + "btnTab.png")
        .text("pressed", kTable + "btnTab_press.png")
        .size(190, 56)
        .at(118, 522)
        .text("title", "常用语")
        .num("titleSize", 24)
        .colour("titleColor", kCream);
    N tabB("Button", "Button_B");
    tabB.text("normal", kTable + "btnTab.png")
        .text("pressed", kTable + "btnTab_press.png")
        .size(190, 56)
        .at(322, 522)
        .text("title", "表情")
        .num("titleSize", 24)
        .colour("titleColor", kCream);
    panel.add(tabA).add(tabB);

    N listA("ListView", "ListView_ListA");
    listA.size(400, 470).at(20, 20).text("direction", "vertical").num("itemMargin", 6);
    // The list holds a single cell with an empty text; the phrases are not part of the scene.
    N cell("Panel", "Panel_Cell");
    cell.size(400, 52).set("background", "{\"image\": \"" + kTable + "imgChatCell.png\"}").flag("touchEnabled", true);
    N say = text("Text_Say", "", 20, kCream);
    say.size(380, 44).text("hAlign", "left").text("vAlign", "center").at(200, 26);
    cell.add(say);
    listA.add(cell);
    panel.add(listA);

    N listB("ListView", "ListView_ListB");
    listB.size(400, 470).at(20, 20).text("direction", "vertical").num("itemMargin", 8).hidden();
    N row("Panel", "Panel_Row");
    row.size(400, 96);
    for (int c = 1; c <= 4; ++c) {
        row.add(image("Image_Cell" + std::to_string(c), "Games/Quillmar/Express/express1.png")
                    .size(86, 86)
                    .at(100.0 * c - 20, 48)
                    .flag("touchEnabled", true));
    }
    listB.add(row);
    panel.add(listB);
    return panel;
}

// Stacking rests on the z orders: background -100, card areas 2 to 5, seats 10, hand 20, buttons
// 40, operation bar 50, chat 60, scores 70, operation words 80, recording picture 90. Give a new
// part a number that fits this ladder. The parts belong to MainPanel, so their coordinates are
// screen positions.
N tableScene()
{
    N main("Panel", "MainPanel");
    main.size(1280, 800);
    main.add(image("imgTableBg", kTable + "imgTableBg.png").size(1280, 800).at(640, 400).z(-100));

    // Room information, top left.
    N info("Panel", "InfoPanel");
    // The top edge is at 664 + 128 = 792, 8 below the screen's edge, the same margin as on the
    // left. The four lines stand 28 apart.
    info.size(200, 128).at(8, 664).set("background", "{\"image\": \"" + kTable + "imgInfoBg.png\"}");
    info.add(text("txtRoomID", "房间号:", 19, kCream).anchor(0, 0.5).at(14, 106));
    info.add(text("txtGameType", "中庄模式", 19, kGold).anchor(0, 0.5).at(14, 78));
    info.add(text("txtHuPaiType", "胡牌模式", 19, kGold).anchor(0, 0.5).at(14, 50));
    info.add(text("txtGameRound", "局:0/0", 19, kCream).anchor(0, 0.5).at(14, 22));
    main.add(info);

    // The wall and the turn arrows around it.
    N box("Panel", "CardBoxPanel");
    box.size(100, 130).anchor(0.5, 0.5).at(640, 540).hidden().z(6);
    box.add(image("imgCardBox", kTable + "imgCardBox.png").at(50, 72));
    box.add(brushText("txtBackCount", "80", 34, kGold).at(50, 62).z(2));
    // x, y and rotation, indexed by view like kSeats: bottom, left, top, right. The points lie on
    // or just outside the edges of the 100 × 130 box, so the arrows surround the wall picture.
    const double arrows[4][3] = {{50, 0, 0}, {-6, 65, 90}, {50, 134, 180}, {106, 65, 270}};
    for (int i = 0; i < 4; ++i) {
        box.add(image("imgArrow" + std::to_string(i), kTable + "imgArrow.png")
                    .at(arrows[i][0], arrows[i][1])
                    .rotation(arrows[i][2])
                    .hidden());
    }
    main.add(box);

    // The card areas are siblings of the seat panel, not its children: their positions are in
    // MainPanel space, and hiding a seat panel doesn't hide its cards.
    for (int view = 0; view < 4; ++view) {
        const SeatLayout& s = kSeats[view];
        const std::string n = std::to_string(view);
        N out("Panel", "OutPanel" + n);
        out.size(s.outW, s.outH).at(s.outX, s.outY).z(2);
        main.add(out);
        N show("Panel", "ShowPanel" + n);
        show.size(s.showW, s.showH).at(s.showX, s.showY).z(2);
        main.add(show);
        N discard("Panel", "DiscardPanel" + n);
        discard.size(110, 140).anchor(0.5, 0.5).at(s.discardX, s.discardY).hidden().z(5);
        main.add(discard);
        main.add(seatPanel(view));
    }

    // A plain node without a position, so the texts below it use the same coordinates as
    // MainPanel. The seat number in the names sets them apart from txtWinScore inside each seat
    // panel.
    N scores("Node", "RoundScore");
    scores.z(70);
    for (int view = 0; view < 4; ++view) {
        scores.add(brushText("txtWinScore" + std::to_string(view), "0胡", 40, kGold)
                       .at(kSeats[view].scoreX, kSeats[view].scoreY)
                       .hidden());
    }
    main.add(scores);
    for (int view = 0; view < 4; ++view) {
        const std::string n = std::to_string(view);
        // Empty nodes that mark where an animation goes. The operation word at z 80 covers the
        // scores and buttons, while bao-jing at 15 lies just above the seat panels at 10.
        main.add(N("Node", "OperateAnimate" + n).at(kSeats[view].operateX, kSeats[view].operateY).hidden().z(80));
        main.add(N("Node", "BaoJingAnimate" + n).at(kSeats[view].baoJingX, kSeats[view].baoJingY).hidden().z(15));
    }

    // The operation bar, above the hand on the right.
    N operate("Panel", "OperatePanel");
    operate.size(520, 140).at(730, 346).hidden().z(50);
    // The tags identify the buttons and don't follow the order on screen: btnGuo is the rightmost
    // but has tag 1. When buttons are moved, change at() and keep the tags.
    operate.add(roundButton("btnChi", "btnChi").at(70, 70).tag(2));
    operate.add(roundButton("btnPeng", "btnPeng").at(195, 70).tag(3));
    operate.add(roundButton("btnHu", "btnHu").at(330, 70).tag(4));
    operate.add(roundButton("btnGuo", "btnGuo").at(460, 70).tag(1));
    main.add(operate);

    // The play line and the hint to play.
    N line("Panel", "OutLinePanel");
    // Centred on y 340, the top of view 0's discard row (20 + 320).
    line.size(1280, 24).anchor(0, 0.5).at(0, 340).hidden().z(1);
    line.add(image("imgOutLine", kTable + "imgOutLine.png").at(640, 12));
    main.add(line);
    main.add(N("Node", "OutCardAnimate").at(900, 382).hidden().z(45));

    // The hand's holder (the hand panel is 750 wide, centred).
    main.add(N("Node", "HandCardPanel").at(265, 0).z(20));

    N tip("Panel", "VoiceTipPanel");
    tip.size(540, 40).at(370, 440).z(55);
    tip.add(text("txtGameTips", "", 20, kCream).anchor(0, 0.5).at(270, 20));
    main.add(tip);
    main.add(image("Image_2", kTable + "imgRecording.png").at(640, 430).hidden().z(90));

    // Table buttons.
    main.add(titledButton("btnGameReady", "准备", true, 220, 80).at(640, 180).hidden().z(40));
    main.add(titledButton("btnInviteFriend", "邀请好友", true, 300, 96).at(640, 270).hidden().z(40));
    // btnQuit and btnDismiss have the same place and size, so showing both at once would stack
    // them.
    main.add(titledButton("btnQuit", "退出", false, 110, 48).at(1060, 762).hidden().z(40));
    main.add(titledButton("btnDismiss", "解散", false, 110, 48).at(1060, 762).hidden().z(40));
    main.add(titledButton("btnHePai", "和牌", true).at(740, 250).hidden().z(40));
    main.add(titledButton("btnNoHePai", "不和", false).at(540, 250).hidden().z(40));
    main.add(titledButton("btnBaoJing0", "不报", false, 170, 64).at(500, 425).hidden().z(40));
    main.add(titledButton("btnBaoJing1", "报警", true, 170, 64).at(780, 425).hidden().z(40));
    main.add(iconButton("btnFunSetting", "btnSetting").at(1238, 760).z(40));
    main.add(iconButton("btnFunChat", "btnChat").at(1160, 760).z(40));
    main.add(iconButton("btnFunVoice", "btnVoice").at(1238, 410).z(40));
    main.add(chatPanel());

    N root("Node", "TableRoot");
    root.add(main);
    return root;
}

// ---------------------------------------------------------------------------------------------------------------------
// 4. The round result
// ---------------------------------------------------------------------------------------------------------------------

N roundResultScene()
{
    N main = shadePanel("MainPanel", 150);
    main.add(image("imgBg", "Quillmar/RltRound/imgBg.png").size(1180, 740).at(640, 400));
    main.add(image("imgTitle", "Quillmar/RltRound/imgTitle.png").at(640, 742));
    // Rows go down from y 548 in steps of 150, which leaves 4 between rows 146 high. The last
    // starts at 98, just above the confirm button, whose top is 52 + 38 = 90.
    for (int i = 0; i < 4; ++i) {
        N row("Panel", "UserPanel" + std::to_string(i));
        row.size(1120, 146)
            .at(80, 548 - 150.0 * i)
            .set("background", "{\"image\": \"Quillmar/RltRound/imgRowBg.png\"}");
        // All content of a row starts hidden while its background stays visible, so an unfilled
        // row shows as an empty strip.
        row.add(image("imgHeadBack", "Quillmar/RltRound/imgHeadBack.png").at(80, 82).scale(0.85).hidden());
        row.add(text("txtNickName", "", 18, kCream).size(150, 24).text("hAlign", "center").at(80, 14).hidden());
        row.add(image("imgBankerIcon", "Quillmar/imgBanker1.png").at(30, 122).scale(0.8).hidden().z(3));
        N hu = image("imgHuBack", "Quillmar/RltRound/imgHuBack.png");
        hu.at(935, 112).hidden().z(2);
        hu.add(brushText("txtHuType", "", 26, kGold).at(85, 28));
        row.add(hu);
        row.add(image("imgRltType", "Quillmar/RltRound/imgRltType1.png").at(1062, 112).hidden().z(3));
        N score("TextBMFont", "txtFntRltScore");
        score.text("font", "Quillmar/Font/fntRltScore.fnt").text("text", "0胡").at(1010, 45).hidden();
        row.add(score);
        main.add(row);
    }
    main.add(titledButton("btnConfirm", "确定", true, 220, 76).at(640, 52).z(5));
    N root("Node", "RoundResultRoot");
    root.add(main);
    return root;
}

// ---------------------------------------------------------------------------------------------------------------------
// 5. The final tally
// ---------------------------------------------------------------------------------------------------------------------

N finishResultScene()
{
    N main = shadePanel("MainPanel", 170);
    main.add(image("imgBg", "Quillmar/RltFinish/imgBg.png").size(1220, 760).at(640, 400));
    main.add(image("imgShine", "Quillmar/RltFinish/imgShine.png").at(640, 690).hidden().z(1));
    main.add(image("imgTitle", "Quillmar/RltFinish/imgTitleLoss.png").at(640, 690).hidden().z(2));
    // Each pair is a caption and the name of the value node written beside it.
    const char* labels[3][2] = {
        {"胡牌次数", "txtFtnHuCount"}, {"坐庄次数", "txtFtnZhuangCount"}, {"点炮次数", "txtFtnPaoCount"}};
    // Columns 270 wide every 290 give x 70, 360, 650 and 940, with gaps of 20. The last ends at
    // 1210, so the margin is 70 on both sides.
    for (int i = 0; i < 4; ++i) {
        N row("Panel", "UserPanel" + std::to_string(i));
        row.size(270, 470).at(70 + 290.0 * i, 130).set("background", "{\"image\": \"RltFinish/imgLossBg.png\"}");
        row.add(image("imgHeadBack", "Quillmar/RltRound/imgHeadBack.png").at(135, 375));
        row.add(text("txtNickName", "", 22, kCream).size(240, 28).text("hAlign", "center").at(135, 300));
        // Lines stand at y 250, 204 and 158. Captions are anchored at their left end at 30 and
        // values at their right end at 240, which is 30 from the column's other edge, so longer
        // numbers grow towards the caption.
        for (int k = 0; k < 3; ++k) {
            row.add(
                text("Label_" + std::to_string(k), labels[k][0], 22, kSecondary).anchor(0, 0.5).at(30, 250 - 46.0 * k));
            N value("TextBMFont", labels[k][1]);
            value.text("font", "Quillmar/Font/fntFinish.fnt").text("text", "0").anchor(1, 0.5).at(240, 250 - 46.0 * k);
            row.add(value);
        }
        row.add(text("Label_Total", "总成绩", 22, kSecondary).at(135, 100));
        N total("TextBMFont", "txtFtnWinScore");
        total.text("font", "Quillmar/Font/fntFinish.fnt").text("text", "0胡").at(135, 55);
        row.add(total);
        row.add(image("imgBigWinner", "Quillmar/RltFinish/imgBigWinner.png").at(215, 425).scale(0.8).hidden().z(3));
        row.add(image("imgPaoWang", "Quillmar/RltFinish/imgPaoWang.png").at(60, 425).scale(0.8).hidden().z(3));
        row.add(image("imgOpenUser", "Quillmar/RltFinish/imgOpenUser.png").at(135, 450).hidden().z(4));
        main.add(row);
    }
    main.add(titledButton("btnReturn", "返回大厅", false, 220, 76).at(500, 68).z(5));
    main.add(titledButton("btnShare", "分享战绩", true, 220, 76).at(780, 68).z(5));
    N root("Node", "FinishResultRoot");
    root.add(main);
    return root;
}

// ---------------------------------------------------------------------------------------------------------------------
// 6. main
// ---------------------------------------------------------------------------------------------------------------------

bool writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::error_code error;
    // The result is not checked here: if the folder is missing, opening the temporary file fails
    // and the function returns false below.
    std::filesystem::create_directories(path.parent_path(), error);
    // Written beside the target and then renamed over it, so an interrupted run leaves the old
    // file instead of half of a new one.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // Binary mode keeps line ends as they are on Windows too, so the bytes match on each
        // machine. The enclosing block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) {
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    // argc is tested first, so argv[1] is read with exactly one argument. A help request prints to
    // stdout and exits 0; a wrong count of arguments prints the same text to stderr and exits 2.
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: velmora-quillmar-scenes OUTPUT_FOLDER\n"
                     "Writes the card game's table, round-result and final-tally scene files under OUTPUT_FOLDER.\n"
                     "Exit status: 0 written, 1 a file cannot be written, 2 usage error.\n");
        return argc == 2 ? 0 : 2;
    }
    const std::filesystem::path out = argv[1];
    // All three texts are built before the first write. The first two scenes list the card atlas;
    // the tally lists none, so sceneFile leaves the key out.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Quillmar/uiGameTableScene.csb", sceneFile(tableScene(), {"Quillmar/PinCard.plist"})},
        {"Quillmar/uiRoundResultScene.csb", sceneFile(roundResultScene(), {"Quillmar/PinCard.plist"})},
        {"Quillmar/uiFinishResultScene.csb", sceneFile(finishResultScene(), {})},
    };
    for (const auto& [name, content] : files) {
        // Stops at the first failure; files written before it stay in place.
        if (!writeFile(out / name, content)) {
            std::fprintf(stderr, "velmora-quillmar-scenes: cannot write %s\n", (out / name).string().c_str());
            return 1;
        }
    }
    std::printf("velmora-quillmar-scenes: %zu scene files in %s\n", files.size(), out.string().c_str());
    return 0;
}
