#include "texts/HotKeyInfer.h"

#include "platform/FileUtil.h"

#include "connection/IPString.h"
#include "texts/LanManager.h"

THotKeyInfer* HotKeyInfer = nullptr;

namespace {

struct TActionRow
{
    unsigned char Id;
    const char* Category;
    const char* Name;
    int Slot; // the description's text slot
};

// The catalogue in list order; ids 16 and 33-35 stand with the chart actions.
const TActionRow ActionRows[] = {
    {0, "Chart", "Move Chart Start", 668},
    {1, "Chart", "Move Chart End", 669},
    {2, "Chart", "Page Chart Prev", 670},
    {3, "Chart", "Page Chart Next", 671},
    {4, "Chart", "Move Chart Candle Prev", 672},
    {5, "Chart", "Move Chart Candle Next", 673},
    {6, "Chart", "Increment Chart Candles", 674},
    {7, "Chart", "Decrement Chart Candles", 675},
    {8, "Chart", "Increase YScale", 676},
    {9, "Chart", "Decrease YScale", 677},
    {10, "Chart", "Switch visibility of bottom panel", 678},
    {11, "Chart", "Reset YScale zoom", 679},
    {12, "Chart", "Reset horizontal zoom", 680},
    {13, "Chart", "Show Template Manager", 681},
    {14, "Chart", "Clear Chart", 682},
    {15, "Chart", "Refresh Chart", 683},
    {16, "Chart", "Show/Hide Volume", 700},
    {33, "Chart", "Increment right chart space", 701},
    {34, "Chart", "Decrement right chart space", 702},
    {35, "Chart", "Reset right chart space", 703},
    {17, "Application", "Open Desktop", 684},
    {18, "Application", "Save Desktop", 685},
    {19, "Application", "Connect", 686},
    {20, "Application", "Disconnect", 687},
    {21, "Application", "Maximize/normalize Window", 688},
    {22, "Application", "Show Next Window", 689},
    {23, "Application", "Set Tab 1 active", 690},
    {24, "Application", "Set Tab 2 active", 691},
    {25, "Application", "Set Tab 3 active", 692},
    {26, "Application", "Set Tab 4 active", 693},
    {27, "Application", "Set Tab 5 active", 694},
    {28, "Application", "Set Tab 6 active", 695},
    {29, "Application", "Set Tab 7 active", 696},
    {30, "Application", "Set Tab 8 active", 697},
    {31, "Application", "Set Tab 9 active", 698},
    {32, "Application", "Set Tab 10 active", 699},
};

// The 40 defaults; (11, F8) stands twice and F8 also resets the right space.
const TAppHotKey DefaultKeys[] = {
    {0, 0x24},  {1, 0x23},  {2, 0x21},  {3, 0x22},  {4, 0x25},  {5, 0x27},  {2, 0x425}, {3, 0x427},
    {7, 0x28},  {6, 0x26},  {7, 0x6B},  {6, 0x6D},  {8, 0x46B}, {9, 0x46D}, {10, 0x76}, {11, 0x77},
    {11, 0x77}, {13, 0x454}, {14, 0x643}, {15, 0x72}, {16, 0x75}, {17, 0x44F}, {18, 0x453}, {19, 0x44C},
    {20, 0x444}, {21, 0x7B}, {22, 0x7A}, {23, 0x431}, {24, 0x432}, {25, 0x433}, {26, 0x434}, {27, 0x435},
    {28, 0x436}, {29, 0x437}, {30, 0x438}, {31, 0x439}, {32, 0x430}, {33, 0x455}, {34, 0x449}, {35, 0x77},
};

} // namespace

THotKeyInfer::THotKeyInfer(TLanManager* lanManager, const QString& homePath,
                           std::function<void(unsigned char, int)> applyToMain)
    : FLanManager(lanManager), FHomePath(homePath), FApplyToMain(std::move(applyToMain))
{
    Load();
    FillActions();
}

THotKeyInfer::~THotKeyInfer()
{
    Save();
}

void THotKeyInfer::Load()
{
    QByteArray bytes;
    ReadFileWhole(FilePath(), bytes);
    // A zero byte ends the body; no writer makes one, so the bindings behind it are damaged, not absent.
    bool damaged = bytes.contains('\0');
    TIPString file(bytes);
    while (file.Length() > 0) {
        const unsigned char action = file.ReadByte();
        const int key = static_cast<int>(static_cast<quint32>(static_cast<quint64>(file.ReadInt())));
        // A binding cut short or not as written ends the file: what came before it is kept.
        if (file.ReadFailed()) {
            damaged = true;
            break;
        }
        Add(action, key);
    }
    if (damaged)
        ReportDamagedFile(FilePath(), static_cast<int>(HotKeys.size()));
    if (HotKeys.empty())
        SetDefaults();
}

bool THotKeyInfer::Save()
{
    TIPString file;
    for (const TAppHotKey& binding : HotKeys) {
        file.AddByte(binding.Action);
        file.AddInt(binding.Key);
    }
    return file.SaveToFile(FilePath());
}

void THotKeyInfer::SetDefaults()
{
    HotKeys.insert(HotKeys.end(), std::begin(DefaultKeys), std::end(DefaultKeys));
}

void THotKeyInfer::Add(unsigned char action, int key)
{
    HotKeys.push_back({action, key});
    // A key the user adds works at once, as the file's keys do from the start: the last one of the list.
    ApplyToMainActions(action, key);
}

void THotKeyInfer::Delete(unsigned int index)
{
    if (index >= HotKeys.size())
        return;
    const unsigned char action = HotKeys[index].Action;
    HotKeys.erase(HotKeys.begin() + index);
    // The menu item takes the key of the action's last binding left, as at the next start; 0 gives it back
    // its own key.
    int key = 0;
    for (const TAppHotKey& binding : HotKeys)
        if (binding.Action == action)
            key = binding.Key;
    ApplyToMainActions(action, key);
}

const TAppActionInfo* THotKeyInfer::FindAction(unsigned char id) const
{
    const TAppActionInfo* found = nullptr;
    for (const TAppActionInfo& action : Actions)
        if (action.Id == id)
            found = &action;
    return found;
}

void THotKeyInfer::FillActions()
{
    Actions.reserve(std::size(ActionRows));
    for (const TActionRow& row : ActionRows)
        Actions.emplace_back(row.Id, row.Category, row.Name, FLanManager ? FLanManager->Text(row.Slot) : AnsiString());
}

void THotKeyInfer::ApplyToMainActions(unsigned char action, int key)
{
    if (action >= 17 && action <= 20 && FApplyToMain)
        FApplyToMain(action, key);
}
