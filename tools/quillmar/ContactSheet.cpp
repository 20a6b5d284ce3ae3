/*
 * Composes two pictures for looking over the table's art: a labelled sheet of the pieces and a
 * mock table in mid-round. Both index tablePictures() by resource name, draw a piece when it is
 * asked for, and add cards, expressions and animation frames from their own draw functions.
 * contactSheet() feeds a Sheet, which flows pictures into rows and lays the felt behind them at
 * the end. tableMock() places pictures by their centres on the table background, where later ones
 * cover earlier ones.
 */
#include "tools/quillmar/ContactSheet.h"

#include <algorithm>
#include <map>

#include "games/quillmar/CardDefine.h"
#include "tools/quillmar/ArtKit.h"
#include "tools/quillmar/Cards.h"
#include "tools/quillmar/Effects.h"
#include "tools/quillmar/QuillmarArt.h"

namespace quillmar {

using namespace assetgen;

namespace {

// In 1× units, like the Sheet's positions, gaps and margins; they are multiplied by the scale only
// when something is drawn.
constexpr float kWidth = 1640;

// Lays pictures out from left to right like words in a text. x_ and y_ are the top left corner of
// the next picture and row_ is the height of the tallest one in the current row. finish() comes
// last, as it closes the row and crops the sheet.
class Sheet
{
public:
    // The height of 3800 units is an upper limit that finish() cuts down to what was used. Nothing
    // here enlarges the canvas, so sections that need more rows need a larger number.
    explicit Sheet(float scale) : s_(scale), c_(static_cast<int>(kWidth * scale), static_cast<int>(3800 * scale)) {}

    // A picture drawn at 1× (enlarged by the sheet's scale) or already at the sheet's scale (`native`).
    void place(const Canvas& img, bool native = false, float gap = 12)
    {
        // A native picture already has the sheet's scale in its pixels, so it is divided out for
        // the layout: at scale 2 a medium card is 144 pixels wide but takes 72 units.
        const float w = native ? img.width() / s_ : static_cast<float>(img.width());
        const float h = native ? img.height() / s_ : static_cast<float>(img.height());
        // Wraps when the picture would enter the 20-unit right margin: at x_ = 1580 a 72-unit card
        // would end at 1652, past 1620, and starts a new row. The width is not tested again after
        // the wrap, so a picture wider than a row still gets placed.
        if (x_ + w > kWidth - 20) {
            newline();
        }
        c_.draw(img, x_ * s_, y_ * s_, 1, native ? 1 : s_);
        x_ += w + gap;
        row_ = std::max(row_, h);
    }
    void newline(float gap = 14)
    {
        // With nothing placed since the last break, row_ is 0 and only the gap is added.
        x_ = 24;
        y_ += row_ + gap;
        row_ = 0;
    }
    void label(const std::string& text)
    {
        // An x_ beyond the left margin means the row holds pictures. Straight after a break the
        // label needs no further one, which avoids a double gap.
        if (x_ > 24) {
            newline(18);
        }
        Canvas t(static_cast<int>(800 * s_), static_cast<int>(30 * s_));
        TextStyle style;
        style.fill = solid(colour::textOnDark);
        style.shadowAlpha = 0.6f;
        style.shadowDy = 1 * s_;
        style.shadowBlur = 2 * s_;
        const Mask probe = sans().text(text, 20 * s_, t.width(), t.height(), 0, 22 * s_);
        (void)probe;
        // drawText centres its text, so half the measured width is added to make labels of any
        // length start 2 units in from the left.
        const TextBox box = sans().measure(text, 20 * s_);
        drawText(t, sans(), text, 20 * s_, box.width() / 2 + 2 * s_, 15 * s_, style);
        c_.draw(t, x_ * s_, y_ * s_);
        // Only y_ moves on, past the 30-unit strip and a small gap, so the pictures that follow
        // start under the label at the left margin.
        y_ += 32;
    }
    float scale() const { return s_; }
    Canvas finish()
    {
        // Adds the last row's height to y_; without it the crop below would cut that row off.
        newline();
        const int h = static_cast<int>((y_ + 10) * s_);
        Canvas out(c_.width(), h);
        // A mask of ones covers the whole sheet, so the felt reaches into its corners.
        Mask all(out.width(), h);
        std::fill(all.a.begin(), all.a.end(), 1.0f);
        out.fill(all, radial(out.width() / 2.0f, h * 0.4f, std::max(out.width(), h) * 0.7f,
                             shade(colour::feltCentre, 1.05f), colour::feltEdge, 1.2f));
        // The felt is made only now because its gradient depends on the final height. The grain
        // goes on before the pictures, which keeps it off them.
        out.grain(0.03f, 5 * s_, 0xF17u);
        out.draw(c_, 0, 0);
        return out;
    }

private:
    float s_;
    Canvas c_;
    float x_ = 24, y_ = 20, row_ = 0;
};

std::vector<std::uint8_t> realCards()
{
    std::vector<std::uint8_t> cards;
    // An int counter, since a std::uint8_t wraps from 255 to 0 and would never reach 256.
    for (int b = 0; b < 256; ++b) {
        if (Quillmar::IsRealCard(static_cast<std::uint8_t>(b))) {
            cards.push_back(static_cast<std::uint8_t>(b));
        }
    }
    return cards;
}

// A picture with text on it, as the scene files put a title on a plaque button or a name on a plate.
Canvas withText(Canvas base, const std::string& text, float px, Rgba colourText, float dy = 0)
{
    // base is a copy, so the caller's picture stays as it was. A negative dy raises the text from
    // the middle, which suits plates and buttons whose face sits above their lower edge.
    TextStyle t;
    t.fill = solid(colourText);
    t.shadowAlpha = 0.5f;
    t.shadowDy = 1;
    t.shadowBlur = 1.5f;
    drawText(base, sans(), text, px, base.width() / 2.0f, base.height() / 2.0f + dy, t);
    return base;
}

} // namespace

// Only the cards, the sample hand, the glow frames, the wall and the discard rows are drawn at the
// requested scale, and so placed as native. The other pictures are drawn at 1× and enlarged by the
// sheet, so scale 2 adds detail to the cards alone.
Canvas contactSheet(float scale)
{
    Sheet sheet(scale);
    // Keeps the draw functions, not finished pictures: a piece is drawn when asked for, and again
    // on each request. The names used below must match tablePictures() exactly, because at()
    // throws for an unknown one.
    std::map<std::string, std::function<Canvas()>> pictures;
    for (auto& p : tablePictures()) {
        pictures[p.name] = p.draw;
    }
    const auto pic = [&](const std::string& name) { return pictures.at(name)(); };
    const auto cards = realCards();

    for (const CardSize size : {CardSize::Small, CardSize::Medium, CardSize::Large}) {
        sheet.label(size == CardSize::Small    ? "min: 小牌 一…十 / 大牌 壹…拾 and the back"
                    : size == CardSize::Medium ? "mid"
                                               : "max");
        sheet.place(drawCard(0, size, scale), true, size == CardSize::Small ? 4 : 6);
        for (const auto card : cards) {
            sheet.place(drawCard(card, size, scale), true,
                        size == CardSize::Small    ? 2
                        : size == CardSize::Medium ? 3
                                                   : 6);
        }
    }

    sheet.label("a hand (columns 75 apart, rows 75 apart, the lower row on top), frames, the wall");
    {
        // Five columns laid out as the hand panel does.
        const std::uint8_t columns[5][3] = {
            {0x02, 0x07, 0x0A}, {0x12, 0x17, 0x1A}, {0x03, 0x13, 0}, {0x05, 0, 0}, {0x19, 0x09, 0}};
        // Five columns of 75 plus 10 make 385 units, and 260 units hold three rows.
        Canvas hand(static_cast<int>(5 * 75 * scale + 10 * scale), static_cast<int>(260 * scale));
        // Row 0 is the bottom one and is drawn last. Medium cards are 92 high but only 75 apart,
        // so each row covers the lowest 17 units of the row above it.
        for (int row = 2; row >= 0; --row) {
            for (int col = 0; col < 5; ++col) {
                if (columns[col][row] == 0) {
                    continue;
                }
                const Canvas card = drawCard(columns[col][row], CardSize::Medium, scale);
                // The rows count upwards from the lower edge while the canvas counts downwards,
                // hence the subtraction from 260: rows 0, 1 and 2 have their centres at 207, 132
                // and 57.
                const float cx = (37 + 75.0f * col) * scale, cy = (260 - (53 + 75.0f * row)) * scale;
                hand.draw(card, cx - card.width() / 2.0f, cy - card.height() / 2.0f);
            }
        }
        sheet.place(hand, true);
        for (const bool played : {false, true}) {
            Canvas frame = drawCardFrame(played, scale);
            const Canvas card = drawCard(played ? 0x17 : 0x0A, CardSize::Large, scale);
            // The frame picture has a cut-out in its middle the size of the card, so centring the
            // card on it fills the opening.
            frame.draw(card, frame.width() / 2.0f - card.width() / 2.0f, frame.height() / 2.0f - card.height() / 2.0f);
            sheet.place(frame, true);
        }
        Canvas box = drawCardBox(scale);
        sheet.place(box, true);
        // A discard row of small cards, 41 × 38 apart, as the rows are drawn.
        Canvas row(static_cast<int>(5 * 41 * scale + 10 * scale), static_cast<int>(3 * 38 * scale + 20 * scale));
        const std::uint8_t discards[13] = {0x01, 0x12, 0x07, 0x1A, 0x04, 0x15, 0x08,
                                           0x02, 0x19, 0x13, 0x0A, 0x16, 0x11};
        // Runs backwards so that upper rows end on top: small cards are 50 high and 38 apart, and
        // overlap by 12. Card 7 falls in column 2 of the second row, centred at (102, 63) at scale
        // 1.
        for (int i = 12; i >= 0; --i) {
            const Canvas card = drawCard(discards[i], CardSize::Small, scale);
            const float cx = (20 + 41.0f * (i % 5)) * scale, cy = (19 + 38.0f * (i / 5)) * scale + 6 * scale;
            row.draw(card, cx - card.width() / 2.0f, cy - card.height() / 2.0f);
        }
        sheet.place(row, true);
    }

    sheet.label("operation bar: normal / pressed / disabled");
    for (const char* op : {"btnChi", "btnPeng", "btnHu", "btnGuo"}) {
        for (const char* state : {"", "_press", "_dis"}) {
            sheet.place(pic(std::string("Quillmar/Table/") + op + state + ".png"), false, 6);
        }
        // An empty canvas serves as a spacer between one button's three states and the next
        // button.
        sheet.place(Canvas(10, 10), false, 10);
    }

    sheet.label("seats: heads in their rings, name plates, badges, turn arrow, coin, speaking mark");
    for (const char* headName : {"Quillmar/imgHeadBoy.png", "Quillmar/imgHeadGirl.png", "Quillmar/imgHeadNull.png"}) {
        // The std::string on one side makes this compare characters rather than pointers. Only the
        // first seat gets the banker's ring.
        Canvas seat = pic(headName == std::string("Quillmar/imgHeadBoy.png") ? "Quillmar/Table/imgHeadFrameBanker.png"
                                                                             : "Quillmar/Table/imgHeadFrame.png");
        Canvas headPic = pic(headName);
        // Trims the head to a circle of radius 45 so its corners don't stick out past the ring.
        // The ring is drawn after it and covers the cut edge.
        headPic.clip(shapeMask(circle(48, 48, 45), headPic.width(), headPic.height(), 2));
        Canvas both(112, 120);
        both.draw(headPic, 56 - 48, 60 - 48);
        both.draw(seat, 0, 0);
        sheet.place(both, false, 4);
        Canvas plate = pic("Quillmar/Table/imgUserBase.png");
        plate = withText(plate, headName == std::string("Quillmar/imgHeadNull.png") ? "等待加入…" : "茶馆老友", 20,
                         colour::textOnDark, -10);
        TextStyle t;
        t.fill = solid(colour::goldLight);
        drawText(plate, sans(), "总胡:120", 18, 85, 40, t);
        sheet.place(plate, false, 16);
    }
    for (const char* b :
         {"Quillmar/imgBanker1.png", "Quillmar/imgBanker2.png", "Quillmar/Table/imgReady.png",
          "Quillmar/Table/imgUserTip.png", "Quillmar/Table/imgRoomOwner.png", "Quillmar/Table/imgHePaiIcon.png",
          "Quillmar/RltFinish/imgOpenUser.png", "Quillmar/imgCoinIcon.png", "Quillmar/Table/imgArrow.png",
          "Quillmar/Table/imgVoicePlay.png"}) {
        sheet.place(pic(b), false, 10);
    }

    sheet.label("table buttons and panels");
    for (const char* b :
         {"Quillmar/Table/btnSetting.png", "Quillmar/Table/btnSetting_press.png", "Quillmar/Table/btnChat.png",
          "Quillmar/Table/btnVoice.png", "Quillmar/Table/btnClose.png", "Quillmar/Table/btnClose_press.png"}) {
        sheet.place(pic(b), false, 10);
    }
    sheet.place(withText(pic("Quillmar/Table/btnGold.png"), "确 定", 28, rgbaHex(0x4A2A08), -2), false, 8);
    // The pressed button's text sits one pixel lower than the normal one's (-1 against -2), so it
    // moves down with the press.
    sheet.place(withText(pic("Quillmar/Table/btnGold_press.png"), "确 定", 28, rgbaHex(0x4A2A08), -1), false, 8);
    sheet.place(withText(pic("Quillmar/Table/btnDark.png"), "取 消", 28, colour::textOnDark, -2), false, 8);
    sheet.place(withText(pic("Quillmar/Table/btnTab_press.png"), "常用语", 24, rgbaHex(0x4A2A08), -1), false, 4);
    sheet.place(withText(pic("Quillmar/Table/btnTab.png"), "表情", 24, colour::textOnDark, -1), false, 12);
    sheet.place(withText(pic("Quillmar/Table/imgChatBubble.png"), "不要走，决战到天亮。", 22, colour::ink, -3), false,
                12);
    sheet.place(withText(pic("Quillmar/Table/imgInfoBg.png"), "房间号:123456   连中   强制胡牌   局:3/8", 20,
                         colour::textOnDark),
                false, 12);
    sheet.place(withText(pic("Quillmar/Table/imgTipStrip.png"), "等待其他玩家操作…", 20, colour::textOnDark), false,
                12);
    sheet.place(pic("Quillmar/Table/imgRecording.png"), false, 12);
    sheet.place(pic("Quillmar/Table/imgIPBg.png"), false, 12);
    sheet.place(pic("Quillmar/Table/imgChiItem.png"), false, 4);
    {
        Canvas item = pic("Quillmar/Table/imgChiItem.png");
        const std::uint8_t three[3] = {0x01, 0x02, 0x03};
        for (int i = 0; i < 3; ++i) {
            const Canvas card = drawCard(three[i], CardSize::Medium, 1);
            // Cards at three quarters of their size; 0.375 is half of that and turns a centre into
            // a corner. The centres fall at y = 61, 116 and 171, and as a scaled card is 69 high,
            // each later card covers 14 pixels of the one before.
            item.draw(card, 40 - card.width() * 0.375f, (226 - (165 - 55.0f * i)) - card.height() * 0.375f, 1, 0.75f);
        }
        item.draw(pic("Quillmar/imgSelectChiCardBg1.png"), -3, -3);
        sheet.place(item, false, 12);
    }

    sheet.label("the 31 expressions");
    for (int i = 1; i <= 31; ++i) {
        sheet.place(drawExpression(i, 90), false, 8);
    }

    sheet.label("round result and final tally: stamps, group icons, seals, titles, score font");
    for (const char* b :
         {"Quillmar/RltRound/imgRltType1.png", "Quillmar/RltRound/imgRltType2.png", "Quillmar/RltRound/imgRltType3.png",
          "Quillmar/RltRound/imgIconChi.png", "Quillmar/RltRound/imgIconPeng.png", "Quillmar/RltRound/imgIconKan.png",
          "Quillmar/RltRound/imgIconTi.png", "Quillmar/RltRound/imgIconSao.png", "Quillmar/RltRound/imgIconPao.png",
          "Quillmar/RltRound/imgIconNull.png", "Quillmar/RltFinish/imgBigWinner.png",
          "Quillmar/RltFinish/imgPaoWang.png"}) {
        sheet.place(pic(b), false, 10);
    }
    sheet.place(withText(pic("Quillmar/RltRound/imgHuBack.png"), "跑胡", 26, colour::goldLight), false, 12);
    sheet.place(pic("Quillmar/RltRound/imgTitle.png"), false, 12);
    {
        Canvas win = pic("Quillmar/RltFinish/imgShine.png");
        // The shine goes down first, with the title laid over it at a fixed corner position.
        win.draw(pic("Quillmar/RltFinish/imgTitleWin.png"), 110, 95);
        sheet.place(win, false, 12);
    }
    sheet.place(pic("Quillmar/RltFinish/imgTitleLoss.png"), false, 12);
    sheet.place(drawScoreText("+35胡", 40), false, 16);
    sheet.place(drawScoreText("-120胡", 40), false, 16);
    sheet.place(drawScoreText("9087", 36), false, 16);
    sheet.place(pic("RltFinish/imgWinBg.png"), false, 8);
    sheet.place(pic("RltFinish/imgLossBg.png"), false, 8);

    sheet.label("animations: 胡 (frames 1–5), 吃 碰 提龙 点炮 at rest, 报警, the play prompt");
    for (int f = 1; f <= 5; ++f) {
        sheet.place(drawOperationFrame("胡", f, true), false, 0);
    }
    for (const char* w : {"吃", "碰", "提龙", "点炮"}) {
        sheet.place(drawOperationFrame(w, 3, false), false, 0);
    }
    sheet.place(drawBaoJingFrame(3), false, 12);
    sheet.place(drawOutCardFrame(1), false, 12);
    return sheet.finish();
}

} // namespace quillmar

namespace quillmar {

namespace {

// Draws a picture centred at (x, y) (y down), scaled.
void at(Canvas& c, const Canvas& img, float x, float y, float scale = 1, float opacity = 1)
{
    // Half the scaled size is subtracted, because the picture grows from its top left corner: a
    // 72-pixel card at 0.75 moves 27 left.
    c.draw(img, x - img.width() * scale / 2, y - img.height() * scale / 2, opacity, scale);
}

void text(Canvas& c, const std::string& s, float px, float x, float y, Rgba colourText, bool brushFont = false)
{
    TextStyle t;
    t.fill = solid(colourText);
    t.shadowAlpha = 0.6f;
    t.shadowDy = 1;
    t.shadowBlur = 2;
    drawText(c, brushFont ? brush() : sans(), s, px, x, y, t);
}

} // namespace

// Everything is drawn at 1× straight onto the background picture, so the order of the calls
// decides what covers what. The positions take x = 640 as the middle and y = 800 as the lower
// edge.
Canvas tableMock()
{
    std::map<std::string, std::function<Canvas()>> pictures;
    for (auto& p : tablePictures()) {
        pictures[p.name] = p.draw;
    }
    const auto pic = [&](const std::string& name) { return pictures.at(name)(); };
    Canvas c = pic("Quillmar/Table/imgTableBg.png");

    // Room information, top left.
    at(c,
       withText(pic("Quillmar/Table/imgInfoBg.png"), "房间号:385126   连中   强制胡牌   局:3/8", 19,
                colour::textOnDark),
       250, 40);

    // Seats: 0 bottom left, 1 left, 2 top, 3 right.
    struct Seat
    {
        // The centre of the head; the ring, name plate and badges are offset from it, so moving a
        // seat takes them along. The discard rows have their own positions in rowX and rowY.
        float x, y;
        const char* head;
        const char* name;
        bool banker;
    };
    const Seat seats[4] = {{90, 560, "Quillmar/imgHeadBoy.png", "我自己", false},
                           {80, 300, "Quillmar/imgHeadGirl.png", "茶馆小妹", true},
                           {470, 80, "Quillmar/imgHeadBoy.png", "老张头", false},
                           {1200, 300, "Quillmar/imgHeadGirl.png", "红中姐", false}};
    for (int i = 0; i < 4; ++i) {
        const Seat& s = seats[i];
        Canvas headPic = pic(s.head);
        headPic.clip(shapeMask(circle(48, 48, 45), headPic.width(), headPic.height(), 2));
        at(c, headPic, s.x, s.y);
        at(c, pic(s.banker ? "Quillmar/Table/imgHeadFrameBanker.png" : "Quillmar/Table/imgHeadFrame.png"), s.x,
           s.y - 4);
        Canvas plate = pic("Quillmar/Table/imgUserBase.png");
        plate = withText(plate, s.name, 19, colour::textOnDark, -10);
        TextStyle t;
        t.fill = solid(colour::goldLight);
        // The totals go by seat index, not by a field of Seat, and include a negative one to show
        // how it looks.
        drawText(plate, sans(), i == 1 ? "总胡:86" : i == 3 ? "总胡:-40" : "总胡:12", 17, 85, 40, t);
        at(c, plate, s.x, s.y + 78);
        if (s.banker) {
            at(c, pic("Quillmar/imgBanker2.png"), s.x - 40, s.y - 40);
        }
    }
    at(c, pic("Quillmar/Table/imgUserTip.png"), seats[3].x + 20, seats[3].y - 50);

    // The wall and its count, the turn arrow towards seat 1.
    at(c, pic("Quillmar/Table/imgCardBox.png"), 640, 330);
    // Has to follow the wall, whose dark plaque is the background for this number.
    at(c, drawScoreText("23", 34), 640, 330 - 2);
    at(c, pic("Quillmar/Table/imgArrow.png"), 560, 330);

    // Discard rows (small cards, 41 × 38 apart) and groups.
    const std::uint8_t discards[4][9] = {{0x01, 0x12, 0x07, 0x1A, 0x04, 0x15, 0x08},
                                         {0x02, 0x19, 0x13, 0x0A, 0x16, 0x11, 0x05, 0x03},
                                         {0x17, 0x09, 0x14, 0x06, 0x18},
                                         {0x0A, 0x1A, 0x02, 0x12, 0x07, 0x17, 0x04, 0x14, 0x09}};
    const float rowX[4] = {230, 200, 760, 960}, rowY[4] = {470, 220, 150, 210};
    for (int s = 0; s < 4; ++s) {
        for (int i = 8; i >= 0; --i) {
            // Shorter lists are filled up with zeros by the initialiser, so 0 means no card here;
            // drawing it would give a card back.
            if (discards[s][i] == 0) {
                continue;
            }
            // For seat 0, card 6 lands in column 1 of the second row, at (271, 508). Counting down
            // again leaves the upper row on top.
            at(c, drawCard(discards[s][i], CardSize::Small), rowX[s] + 41.0f * (i % 5), rowY[s] + 38.0f * (i / 5));
        }
    }
    const std::uint8_t groups[3][3] = {{0x03, 0x03, 0x13}, {0x01, 0x02, 0x03}, {0x1A, 0x1A, 0x1A}};
    for (int g = 0; g < 3; ++g) {
        for (int j = 2; j >= 0; --j) {
            // Groups grow upwards, unlike the discard rows: the centres are at y = 480, 442 and
            // 404, and the lowest card is drawn last, over the others.
            at(c, drawCard(groups[g][j], CardSize::Small), 1000 + 41.0f * g, 480 - 38.0f * j);
        }
    }

    // The current card of seat 1, played, in its frame; the word bursting in over seat 3.
    Canvas frame = drawCardFrame(true);
    const Canvas current = drawCard(0x17, CardSize::Large);
    frame.draw(current, frame.width() / 2.0f - current.width() / 2.0f, frame.height() / 2.0f - current.height() / 2.0f);
    at(c, frame, 390, 300);
    at(c, drawOperationFrame("碰", 2, false), 1060, 220);
    at(c, drawExpression(1, 90), seats[2].x + 100, seats[2].y);

    // The hand: ten columns on the 750-wide panel at the bottom centre, rows 75 apart, the lower row on top.
    const std::uint8_t hand[10][3] = {{0x02, 0x07, 0x0A}, {0x12, 0x17, 0x1A}, {0x01, 0x11, 0}, {0x03, 0x13, 0x13},
                                      {0x04, 0x05, 0x06}, {0x08, 0x08, 0},    {0x19, 0x09, 0}, {0x14, 0},
                                      {0x15, 0x16, 0},    {0x18, 0}};
    // Half of the panel's 750 left of the middle, so the column centres run from 302 to 977.
    const float left = 640 - 375;
    for (int row = 2; row >= 0; --row) {
        for (int col = 0; col < 10; ++col) {
            if (hand[col][row] == 0) {
                continue;
            }
            // Same layout as the sheet's sample hand, measured from the table's lower edge: the
            // rows are centred at y = 747, 672 and 597.
            at(c, drawCard(hand[col][row], CardSize::Medium), left + 37 + 75.0f * col, 800 - (53 + 75.0f * row));
        }
    }
    // The operation bar, right of the hand, and the play prompt over it.
    at(c, pic("Quillmar/Table/btnChi.png"), 960, 560);
    at(c, pic("Quillmar/Table/btnPeng.png"), 1075, 560);
    at(c, pic("Quillmar/Table/btnHu.png"), 1195, 545);
    at(c, pic("Quillmar/Table/btnGuo.png"), 1195, 675);
    at(c, pic("Quillmar/imgCoinIcon.png"), 700, 500);
    at(c, pic("Quillmar/imgCoinIcon.png"), 730, 520);
    text(c, "+30胡", 30, 150, 640, colour::gain);
    // Placed from the right edge inwards: settings at x = 1230, chat at 1150 and voice at 1070.
    for (int i = 0; i < 3; ++i) {
        at(c,
           pic(i == 0   ? "Quillmar/Table/btnSetting.png"
               : i == 1 ? "Quillmar/Table/btnChat.png"
                        : "Quillmar/Table/btnVoice.png"),
           1230 - 80.0f * i, 40);
    }
    return c;
}

} // namespace quillmar
