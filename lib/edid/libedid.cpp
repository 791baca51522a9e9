// EDID acquisition: block reads over E-DDC, the cache and its lifecycle.
#include "libedid.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "edid_cache.h"
#include "edid_decode.h"
#include "libddc.h"

namespace {

// E-DDC: the segment pointer selects a 256-byte segment of two blocks.
constexpr uint8_t EDID_SEGMENT_POINTER = 0x60;
constexpr uint8_t EDID_ADDRESS = 0xA0;
constexpr size_t EDID_DUMP_COLUMNS = 16;

// Null means the cache is empty, and EDIDValid tests nothing else. ReleaseCache leaves gExtensions
// as it was, so that count holds only while this pointer is set.
uint8_t* gEdidData = nullptr;
int32_t gExtensions = 0;
uint8_t gEDID[EDID_BLOCK_SIZE] = {};
EDIDCEARecord gCEA = {};
EDIDDetailedTiming* p1stTMG = nullptr;
EDIDDetailedTiming* pETMG = nullptr;

int32_t EDIDValid() { return gEdidData != nullptr ? 1 : 0; }

// Sum modulo 256; a good block, its checksum byte included, comes to 0. A null buffer also gives
// 0, so callers rule out null first.
uint8_t CalcChecksum(const uint8_t* buffer, size_t length)
{
    uint8_t sum = 0;
    if (buffer == nullptr)
        return 0;
    for (size_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum + buffer[i]);
    return sum;
}

// Tells an unanswered bus from damaged data once the checksum has failed. A block of 128 bytes of
// 0xFF sums to 32640, which is 128 modulo 256, so it never passes as good.
bool IsBlankHalf(const uint8_t* block)
{
    for (size_t i = 0; i < EDID_BLOCK_SIZE / 2; ++i)
        if (block[i] != 0xFF)
            return false;
    return true;
}

enum class BlockRead { failed, bad_checksum, good };

// Reads block n over E-DDC and dumps it; a block that arrived is checked.
BlockRead ReadBlock(int32_t blockNum, uint8_t* outBuffer)
{
    if (outBuffer == nullptr)
        return BlockRead::failed;
    // Two blocks share a segment: block 3 is segment 1, offset 128.
    const auto segment = static_cast<uint8_t>(blockNum / 2);
    const auto offset = static_cast<uint8_t>(EDID_BLOCK_SIZE * (blockNum % 2));
    if (!EDDCRead(EDID_SEGMENT_POINTER, segment, EDID_ADDRESS, offset, EDID_BLOCK_SIZE, outBuffer)) {
        printf("[ReadEDIDBlock] Fail to Read %dth EDID Block\n", blockNum);
        return BlockRead::failed;
    }
    for (size_t i = 0; i < EDID_BLOCK_SIZE; ++i)
        printf("0x%02X%c", outBuffer[i], i % EDID_DUMP_COLUMNS == EDID_DUMP_COLUMNS - 1 ? '\n' : ' ');
    // On a bad checksum outBuffer still holds the bytes that arrived, so the caller can choose to
    // keep them.
    if (CalcChecksum(outBuffer, EDID_BLOCK_SIZE) == 0)
        return BlockRead::good;
    if (IsBlankHalf(outBuffer))
        puts("This Block is not EDID. It's Invalid..");
    return BlockRead::bad_checksum;
}

int32_t ReadEDIDBlock(int32_t blockNum, uint8_t* outBuffer)
{
    return ReadBlock(blockNum, outBuffer) == BlockRead::good ? 1 : 0;
}

void ReleaseCache()
{
    delete[] gEdidData;
    gEdidData = nullptr;
}

}  // namespace

// The view borrows these pointers; a reset, a load or a new decode can free what they point to.
EDIDCacheView EDIDCache() { return {gEdidData, gExtensions, gEDID, &gCEA, p1stTMG, pETMG}; }

int32_t EDIDOpen()
{
    ReleaseCache();
    return DDCOpen();
}

int32_t EDIDClose()
{
    EDIDReset();
    return DDCClose();
}

void EDIDReset()
{
    ReleaseCache();
    memset(gEDID, 0, sizeof gEDID);
    gCEA = {};
    delete[] p1stTMG;
    p1stTMG = nullptr;
    delete[] pETMG;
    pETMG = nullptr;
}

int32_t EDIDRead()
{
    // This also ends the recursion: EDID_parsing calls back here, and by then the cache is set.
    if (EDIDValid())
        return 1;
    // Block 0 goes to the stack first, as its extension count sizes the cache: 1 extension takes
    // 256 bytes, 255 take 32768.
    uint8_t block0[EDID_BLOCK_SIZE];
    if (!ReadEDIDBlock(0, block0)) {
        puts("[EDIDRead] Error");
        return 0;
    }
    gExtensions = block0[EDID_EXTENSION_COUNT];
    gEdidData = new (std::nothrow) uint8_t[(1 + static_cast<size_t>(gExtensions)) * EDID_BLOCK_SIZE];
    if (gEdidData == nullptr)
        return 0;
    memcpy(gEdidData, block0, EDID_BLOCK_SIZE);
    // Extensions are kept whatever their checksum says: switches and
    // extenders rewrite a CEA extension without fixing its sum, and the
    // decode reads nothing but CEA extensions. E-EDID 1.4 needs no block map
    // in block 1 for two or more extensions.
    for (int32_t n = 1; n <= gExtensions; ++n) {
        if (ReadBlock(n, gEdidData + n * EDID_BLOCK_SIZE) == BlockRead::failed) {
            // Without this the half-filled cache would count as valid on the next call.
            EDIDReset();
            return 0;
        }
    }
    return EDID_parsing(0);
}

int32_t EDIDLoad(const uint8_t* data, size_t size)
{
    // The old cache goes before the checks, so a refused load leaves it empty and data must not
    // point into it.
    ReleaseCache();
    if (data == nullptr || size < EDID_BLOCK_SIZE || CalcChecksum(data, EDID_BLOCK_SIZE) != 0)
        return 0;
    const int32_t extensions = data[EDID_EXTENSION_COUNT];
    const size_t bytes = (1 + static_cast<size_t>(extensions)) * EDID_BLOCK_SIZE;
    if (size < bytes)
        return 0;
    gEdidData = new (std::nothrow) uint8_t[bytes];
    if (gEdidData == nullptr)
        return 0;
    memcpy(gEdidData, data, bytes);
    gExtensions = extensions;
    return EDID_parsing(0);
}

int32_t EDIDReadBlock(int32_t blockNum, uint8_t* outBuffer)
{
    // A direct read does not fill the cache and answers 0 on a bad checksum, while a cached
    // extension is handed out whatever its sum.
    if (!EDIDValid())
        return ReadEDIDBlock(blockNum, outBuffer);
    if (outBuffer != nullptr && blockNum >= 0 && blockNum <= gExtensions)
        memcpy(outBuffer, gEdidData + blockNum * EDID_BLOCK_SIZE, EDID_BLOCK_SIZE);
    return 1;
}

int32_t EDID_parsing(int32_t print)
{
    if (!EDIDRead()) {
        puts("[EDID_parsing]EDID Read Fail!!!");
        return 0;
    }
    const int32_t extensions = parse_edid2(gEDID, gEdidData, p1stTMG, print);
    for (int32_t k = 1; k <= extensions; ++k) {
        const uint8_t* block = gEdidData + k * EDID_BLOCK_SIZE;
        // All CEA extensions share gCEA and pETMG: a later one overwrites the header, and its
        // timing list replaces the earlier one if it has data blocks.
        if (IsCEADecodedExtension(block))
            parse_eedid(gCEA, block, pETMG, print);
        else
            parse_other_extension(k, block, print);
    }
    return 1;
}

int32_t EDIDInfo() { return EDID_parsing(1); }
