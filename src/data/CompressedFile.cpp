/*
 * Packs a file into a zstd stream and unpacks one again, a buffer at a time, so the whole file is
 * never held in memory. Both directions run the same loop: read a chunk, feed it to the codec
 * until it is used up, and write out what that yields. A failed read, write or codec call throws
 * BackupFailed, and whatever was written by then is left for the caller to deal with.
 */
#include "data/CompressedFile.h"
#include "core/Error.h"

#include <QFile>
#include <memory>
#include <vector>
#include <zstd.h>

namespace vantrel {

namespace {

[[noreturn]] void fail(const QString &why)
{
    throw Error(ErrorCatalog::BackupFailed, {why});
}

struct CStreamFree {
    void operator()(ZSTD_CStream *s) const { ZSTD_freeCStream(s); }
};
struct DStreamFree {
    void operator()(ZSTD_DStream *s) const { ZSTD_freeDStream(s); }
};

void openIn(QFile &in)
{
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取“%1”（%2）").arg(in.fileName(), in.errorString()));
}

void write(QIODevice &out, const char *data, size_t size)
{
    // A short write counts as failure, as does -1; a size of 0, common while the codec is still
    // gathering input, passes.
    if (out.write(data, qint64(size)) != qint64(size))
        fail(QStringLiteral("无法写入备份（%1）").arg(out.errorString()));
}

} // namespace

bool CompressedFile::isCompressed(const QString &path)
{
    // Case matters: "a.zst" matches, "a.ZST" does not.
    return path.endsWith(QLatin1String(".zst"));
}

void CompressedFile::compress(const QString &from, QIODevice &out)
{
    QFile in(from);
    openIn(in);
    std::unique_ptr<ZSTD_CStream, CStreamFree> stream(ZSTD_createCStream());
    if (!stream)
        fail(QStringLiteral("内存不足"));
    ZSTD_CCtx_setParameter(stream.get(), ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(stream.get(), ZSTD_c_checksumFlag, 1); // a torn copy is found on reading
    std::vector<char> inBuf(ZSTD_CStreamInSize()), outBuf(ZSTD_CStreamOutSize());
    for (;;) {
        const qint64 got = in.read(inBuf.data(), qint64(inBuf.size()));
        if (got < 0)
            fail(QStringLiteral("无法读取“%1”（%2）").arg(from, in.errorString()));
        // The empty read at the end of the file is what closes the frame, so an empty source still
        // gives a valid one.
        const bool last = got == 0;
        ZSTD_inBuffer input{inBuf.data(), size_t(got), 0};
        for (bool done = false; !done;) {
            ZSTD_outBuffer output{outBuf.data(), outBuf.size(), 0};
            const size_t left = ZSTD_compressStream2(stream.get(), &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left))
                fail(QString::fromUtf8(ZSTD_getErrorName(left)));
            write(out, outBuf.data(), output.pos);
            // While ending, 0 means the frame is complete and flushed; before that it is enough
            // that the chunk was consumed, since zstd may hold output back.
            done = last ? left == 0 : input.pos == input.size;
        }
        if (last)
            break;
    }
}

void CompressedFile::decompress(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    openIn(in);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("无法写入“%1”（%2）").arg(to, out.errorString()));
    std::unique_ptr<ZSTD_DStream, DStreamFree> stream(ZSTD_createDStream());
    if (!stream)
        fail(QStringLiteral("内存不足"));
    std::vector<char> inBuf(ZSTD_DStreamInSize()), outBuf(ZSTD_DStreamOutSize());
    size_t pending = 1; // a frame begun and not finished
    bool any = false;
    for (;;) {
        const qint64 got = in.read(inBuf.data(), qint64(inBuf.size()));
        if (got < 0)
            fail(QStringLiteral("无法读取“%1”（%2）").arg(from, in.errorString()));
        if (got == 0)
            break;
        any = true;
        ZSTD_inBuffer input{inBuf.data(), size_t(got), 0};
        while (input.pos < input.size) {
            ZSTD_outBuffer output{outBuf.data(), outBuf.size(), 0};
            pending = ZSTD_decompressStream(stream.get(), &output, &input);
            if (ZSTD_isError(pending))
                fail(QStringLiteral("“%1”已损坏（%2）").arg(from, QString::fromUtf8(ZSTD_getErrorName(pending))));
            write(out, outBuf.data(), output.pos);
        }
    }
    // Zero from the last call means a frame ended exactly there; a file cut short leaves it above
    // zero.
    if (!any || pending != 0)
        fail(QStringLiteral("“%1”不完整").arg(from));
    // Buffered data may meet a full disk only here; the destructor that closes the file could not
    // report it.
    if (!out.flush())
        fail(QStringLiteral("无法写入“%1”（%2）").arg(to, out.errorString()));
}

} // namespace vantrel
