// The launchers' records that game discovery reads: the first byte picks the record, the rest
// is its text.
#include "FuzzCheck.h"
#include "games/GameFiles.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        for (const QString &library : GameFiles::steamLibraryPaths(text))
            FUZZ_CHECK(!library.isEmpty() && !library.contains(QLatin1Char('\\')));
        break;
    case 1: {
        // A folder name, never a path that climbs out of steamapps/common by its separators.
        const QString folder = GameFiles::steamInstallFolder(text);
        FUZZ_CHECK(!folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\')));
        break;
    }
    case 2:
        GameFiles::riotClientFolders(text);
        break;
    case 3:
        GameFiles::epicFortniteFolder(text);
        break;
    }
    return 0;
}
