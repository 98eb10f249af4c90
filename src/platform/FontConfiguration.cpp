#include "platform/FontConfiguration.h"

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The reader thread, joined at the latest when the program ends.
struct TReader
{
    std::mutex Lock;
    std::condition_variable Done;
    bool Started = false;
    bool Finished = false;
    std::thread Thread;

    ~TReader()
    {
        if (Thread.joinable())
            Thread.join();
    }
};

TReader& Reader()
{
    static TReader reader;
    return reader;
}

} // namespace

void StartReadingFontConfiguration()
{
    TReader& reader = Reader();
    std::lock_guard<std::mutex> hold(reader.Lock);
    if (reader.Started)
        return;
    // Only the fontconfig that the class library has loaded with it: none is loaded for another font system.
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    using TInit = int (*)();
    const auto init = reinterpret_cast<TInit>(dlsym(library, "FcInit"));
    if (!init) {
        dlclose(library);
        return;
    }
    reader.Started = true;
    reader.Thread = std::thread([&reader, init, library] {
        init();
        dlclose(library);
        std::lock_guard<std::mutex> done(reader.Lock);
        reader.Finished = true;
        reader.Done.notify_all();
    });
}

void WaitForFontConfiguration()
{
    TReader& reader = Reader();
    std::unique_lock<std::mutex> hold(reader.Lock);
    reader.Done.wait(hold, [&reader] { return !reader.Started || reader.Finished; });
}
