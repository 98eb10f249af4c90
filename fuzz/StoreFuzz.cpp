// Fuzz target over the stores behind the dispatcher: the input's first byte chooses what it is.
//   0: server frames, cut by the frame coder and dispatched through the rows that market data, trading
//      and news register, quote and price batches into the quote store and the positions revalued;
//   1: the composite symbol cache ("cmp.dat") read at start-up;
//   2: the settings file, read key by key;
//   3: the news store's files ("News/data01.hdl", then "News/rdsec.dat");
//   4: "hotkey.dat".
// Every store lives in a temporary home folder made once for the run.
#include "connection/FrameCoder.h"
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "market/DBCSignal.h"
#include "market/MarketHost.h"
#include "market/MarketRows.h"
#include "market/QuoteManager.h"
#include "newschat/BrowserLinks.h"
#include "newschat/NewsChatRows.h"
#include "newschat/NewsManager.h"
#include "platform/DdeServer.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "texts/HotKeyInfer.h"
#include "texts/LanManager.h"
#include "trading/AccountOpManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/TradingRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Grants the Dde check and refuses the DBCSignal one. It reports an hour offset and a server time
// of zero, has no item pairs, ignores subscription updates and error boxes, and only reads each
// log line. With these answers the stores can run without a window.
class TFuzzMarketHost : public TMarketHost
{
public:
    bool DdeGranted() const override { return true; }
    bool DBCSignalGranted() const override { return false; }
    int HourOffset() const override { return 0; }
    TDateTime ServerTime() const override { return 0; }
    TDdeServerConv* DdeConversation() override { return &Conv; }
    TDdeItemPair* DdeItems(unsigned char) override { return nullptr; }
    void UpdateSubscriptions() override {}
    void ShowErrorBox(int, int) override {}
    void LogLine(const AnsiString& text) override { (void)text.size(); }

    // This is the conversation that DdeConversation hands out. It is a member, so the returned
    // pointer stays valid as long as the host does.
    TDdeServerConv Conv {"Quote"};
};

struct TStores
{
    // Builds the whole store graph once. Each manager takes the one built on the line before it
    // (language, signal, quotes, then orders and positions), so this order must hold. The rows are
    // registered only after all stores exist.
    TStores()
    {
        // The temporary home folder is deleted when the static TStores is destroyed at process
        // exit.
        Home.setAutoRemove(true);
        Path = Home.path();
        LanManager = new TLanManager(Path);
        DBCSignal = new TDBCSignal(LanManager);
        QuoteManager = new TQuoteManager(DBCSignal, Path, &Host);
        OrdManager = new TOrdManager(QuoteManager, LanManager);
        PosManager = new TPosManager(QuoteManager);
        AccountOpManager = new TAccountOpManager();
        NewsManager = new TNewsManager(Path);
        RegisterMarketRows(Dispatcher);
        RegisterTradingRows(Dispatcher);
        // News rows get a sink that only reads each message out, plus the shared link list.
        RegisterNewsChatRows(Dispatcher, [](TIPString m) { (void)m.AsString(); }, &Links);
        Dispatcher.IsOnline = [] { return true; };
        // A quote batch goes into the quote store, with a per-quote callback that only touches the
        // bid. The positions are then revalued against the new quotes.
        Dispatcher.Register(MsgQuoteBatch, [](unsigned char, TIPString& m) {
            QuoteManager->ReadQuoteBatch(m, [](TQuote& quote) { (void)quote.Bid; });
            PosManager->OnQuotes();
        });
        // Price batches are read with a callback that ignores each entry.
        Dispatcher.Register(MsgPriceBatch, [](unsigned char, TIPString& m) {
            QuoteManager->ReadPriceBatch(m, [](unsigned char, const AnsiString&) {});
        });
    }

    // One folder for every store and every input of the run, so files and state left by earlier
    // inputs carry over.
    QTemporaryDir Home;
    QString Path;
    TFuzzMarketHost Host;
    TMsgDispatcher Dispatcher;
    TBrowserLinks Links;
};

TStores& Stores()
{
    // Built on the first call, which comes after the QCoreApplication below exists, and then
    // reused by every input.
    static TStores stores;
    return stores;
}

void WriteInput(const QString& path, const uint8_t* data, size_t size)
{
    // Replaces the file with exactly the payload bytes.
    WriteFileWhole(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "StoreFuzz";
    static char* argv[] = {name, nullptr};
    // Made once, on the first input, before Stores() builds any store.
    static QCoreApplication app(argc, argv);
    if (size == 0)
        return 0;
    TStores& stores = Stores();
    // Only the remainder matters, so a first byte of 5 also picks mode 0. The rest of the input is
    // the payload.
    const uint8_t mode = data[0] % 5;
    ++data;
    --size;
    switch (mode) {
    case 0: {
        // A fresh coder and an empty pending buffer for each input, so a partial frame at the end
        // of one input never joins the next.
        TFrameCoder coder;
        AnsiString bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
        AnsiString pending;
        coder.DecodeAll(bytes, pending, [&stores](TIPString& frame) {
            if (frame.IsEmpty())
                return;
            // The first byte of a frame is dropped. The second is the message code, and the
            // dispatcher reads the rest.
            frame.ReadByte(); // sequence
            const unsigned char code = frame.ReadByte();
            stores.Dispatcher.Dispatch(code, frame);
        });
        break;
    }
    case 1:
        WriteInput(stores.Path + "/cmp.dat", data, size);
        QuoteManager->LoadFromFile();
        break;
    case 2: {
        WriteInput(stores.Path + "/KL_setup.ini", data, size);
        // Opened only after the write, then three keys of three types are read.
        TIniFile ini(stores.Path + "/KL_setup.ini");
        (void)ini.ReadInteger("Settings", "HourOffset", 0);
        (void)ini.ReadString("User", "Login", "");
        (void)ini.ReadBool("Settings", "AutoReconnect", true);
        break;
    }
    case 3: {
        // The folder must exist before its files are written. Both files get the same bytes.
        QDir().mkpath(stores.Path + "/News");
        WriteInput(stores.Path + "/News/data01.hdl", data, size);
        WriteInput(stores.Path + "/News/rdsec.dat", data, size);
        // A separate news manager reads the two files for this input; the shared store is not
        // involved.
        TNewsManager news(stores.Path);
        news.LoadFromFile();
        break;
    }
    case 4: {
        WriteInput(stores.Path + "/hotkey.dat", data, size);
        THotKeyInfer keys(nullptr, stores.Path);
        (void)keys.Count();
        break;
    }
    }
    return 0;
}
