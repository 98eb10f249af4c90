// The settings reader on large files: every key of a settings file read through TIniFile, the first access
// parsing the file as it stands on disk, for files of 10,000, 100,000 and 500,000 lines.
// ratio_ini_linear: the processor time per line at 500,000 lines over that at 10,000; a reader linear in
// the file's size keeps it near 1 (the goal is at most 1.5).
#include "BenchSupport.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

struct TSettingsFile
{
    QString Path;
    std::vector<std::pair<AnsiString, AnsiString>> Keys; // section, key: every key of the file
    int Lines = 0;
    qint64 ValueBytes = 0; // of every key's value
};

// The terminal's own sections first, then what a damaged or grown file holds: sections of a few keys,
// a long section, comments and blank lines, with names in both cases.
TSettingsFile MakeFile(const QString& folder, int lines)
{
    TSettingsFile file;
    file.Path = folder + QStringLiteral("/KL_setup%1.ini").arg(lines);
    AnsiString text;
    text.reserve(lines * 24);
    AnsiString section;
    auto add = [&](const AnsiString& line) {
        text += line;
        text += "\r\n";
        ++file.Lines;
    };
    add("[Translator]");
    add("InterfaceLanguage=0");
    file.ValueBytes += 1;
    section = "Translator";
    file.Keys.push_back({section, "InterfaceLanguage"});
    int n = 0;
    while (file.Lines < lines) {
        ++n;
        if (n % 8 == 1) {
            // Every eighth line opens a section; one in fifty is a long one.
            section = (n % 400 == 1 ? "Long" : "Section") + AnsiString::number(n);
            add("[" + section + "]");
        } else if (n % 97 == 0) {
            add("; comment " + AnsiString::number(n));
        } else if (n % 89 == 0) {
            add("");
        } else {
            const AnsiString key = (n % 2 ? "Key" : "kEY") + AnsiString::number(n);
            const AnsiString value = "value " + AnsiString::number(n * 7);
            add(key + " = " + value);
            file.Keys.push_back({section, key});
            file.ValueBytes += value.size();
        }
    }
    WriteFileWhole(file.Path, text);
    return file;
}

// A new state of the file, so that the next access parses it; then a wait until the kernel's clock has
// passed the change (a file of an earlier session, not one still being written).
void Renew(const TSettingsFile& file)
{
    QByteArray bytes;
    ReadFileWhole(file.Path, bytes);
    WriteFileWhole(file.Path, bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

// `read`: the bytes of the values read.
double SecondsToReadAll(const TSettingsFile& file, qint64& read)
{
    using Clock = bench::TThreadClock;
    const auto start = Clock::now();
    const TIniFile ini(file.Path);
    qint64 total = 0;
    for (const auto& [section, key] : file.Keys)
        total += ini.ReadString(section, key, AnsiString()).size();
    benchmark::DoNotOptimize(total);
    const auto took = Clock::now() - start;
    read = total;
    return std::chrono::duration<double>(took).count();
}

void BM_SettingsReadLinear(benchmark::State& state)
{
    QTemporaryDir folder;
    const int sizes[] = {10000, 100000, 500000};
    std::vector<TSettingsFile> files;
    for (int lines : sizes)
        files.push_back(MakeFile(folder.path(), lines));
    double seconds[3] = {0, 0, 0};
    // A reader that gave up on a large file would read it fast: every value must come back whole.
    bool whole = true;
    for (auto _ : state) {
        for (size_t i = 0; i < files.size(); ++i) {
            Renew(files[i]);
            qint64 read = 0;
            seconds[i] += SecondsToReadAll(files[i], read);
            whole = whole && read == files[i].ValueBytes;
        }
    }
    if (!whole)
        state.SkipWithError("the reader did not give every value of a file");
    const double iterations = static_cast<double>(state.iterations());
    double perLine[3];
    for (size_t i = 0; i < files.size(); ++i)
        perLine[i] = seconds[i] / iterations / files[i].Lines;
    state.counters["ns_per_line_10k"] = perLine[0] * 1e9;
    state.counters["ns_per_line_100k"] = perLine[1] * 1e9;
    state.counters["ns_per_line_500k"] = perLine[2] * 1e9;
    state.counters["ratio_ini_linear"] = perLine[0] > 0 ? perLine[2] / perLine[0] : 0;
}
BENCHMARK(BM_SettingsReadLinear)->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
