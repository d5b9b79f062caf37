#include "engine/core/compress.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tessera {

namespace {

constexpr size_t CHUNK = 64 * 1024;

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

struct Deflater::Stream {
    z_stream zs{};
    bool ready = false;
};

Deflater::Deflater(int level) : stream_(std::make_unique<Stream>()) {
    stream_->ready = deflateInit(&stream_->zs, std::clamp(level, -1, 9)) == Z_OK;
}

Deflater::~Deflater() {
    if (stream_->ready) deflateEnd(&stream_->zs);
}

bool Deflater::compress(std::string_view data, std::string& out) {
    z_stream& zs = stream_->zs;
    if (!stream_->ready || deflateReset(&zs) != Z_OK) return false;
    const size_t start = out.size();
    size_t used = start;
    size_t offset = 0;
    int rc = Z_OK;
    do {
        if (zs.avail_in == 0 && offset < data.size()) {
            size_t take = std::min<size_t>(data.size() - offset, std::numeric_limits<uInt>::max());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
            zs.avail_in = static_cast<uInt>(take);
            offset += take;
        }
        const int flush = offset == data.size() ? Z_FINISH : Z_NO_FLUSH;
        // Room for the whole rest at once, so a buffer that fits in one call takes one call.
        if (out.size() - used < CHUNK / 4) {
            const size_t rest = deflateBound(&zs, static_cast<uLong>(data.size() - offset + zs.avail_in));
            out.resize(used + std::max<size_t>(rest, CHUNK / 4));
        }
        const size_t room = std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max());
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        rc = deflate(&zs, flush);
        used += room - zs.avail_out;
    } while (rc != Z_STREAM_END && rc != Z_STREAM_ERROR);
    if (rc != Z_STREAM_END) {
        out.resize(start);
        return false;
    }
    out.resize(used);
    return true;
}

std::string zlib_compress(std::string_view data, int level) {
    Deflater deflater(level);
    std::string out;
    deflater.compress(data, out);
    return out;
}

std::optional<std::string> zlib_decompress(std::string_view data, size_t max_output,
                                           std::string* error) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        set_error(error, "inflate could not start");
        return std::nullopt;
    }
    std::string out;
    size_t offset = 0;
    char buf[CHUNK];
    int rc = Z_OK;
    while (true) {
        if (zs.avail_in == 0 && offset < data.size()) {
            size_t take = std::min<size_t>(data.size() - offset, std::numeric_limits<uInt>::max());
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
            zs.avail_in = static_cast<uInt>(take);
            offset += take;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        size_t produced = sizeof buf - zs.avail_out;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            set_error(error, std::string("corrupt compressed data") +
                                 (zs.msg ? std::string(": ") + zs.msg : ""));
            inflateEnd(&zs);
            return std::nullopt;
        }
        if (produced > max_output - out.size()) {
            set_error(error, "inflated data exceeds the limit of " + std::to_string(max_output) +
                                 " bytes");
            inflateEnd(&zs);
            return std::nullopt;
        }
        out.append(buf, produced);
        if (rc == Z_STREAM_END) break;
        // No progress possible: the input ran out before the stream ended.
        if (rc == Z_BUF_ERROR || (zs.avail_in == 0 && offset >= data.size() && produced == 0)) {
            set_error(error, "compressed data is truncated");
            inflateEnd(&zs);
            return std::nullopt;
        }
    }
    bool trailing = zs.avail_in > 0 || offset < data.size();
    inflateEnd(&zs);
    if (trailing) {
        set_error(error, "unexpected data after the end of the compressed stream");
        return std::nullopt;
    }
    return out;
}

namespace {

// One inflate call's outcome, with the stream's own error text.
bool inflate_failed(z_stream& zs, int rc, std::string* error) {
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        set_error(error, std::string("corrupt compressed data") + (zs.msg ? std::string(": ") + zs.msg : ""));
        return true;
    }
    return false;
}

}  // namespace

bool zlib_inflate_exact(std::string_view data, std::initializer_list<InflateTarget> targets,
                        std::string* error) {
    size_t want = 0;
    for (const InflateTarget& t : targets) want += t.size;
    if (data.size() > std::numeric_limits<uInt>::max()) {
        set_error(error, "compressed data is too large");
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        set_error(error, "inflate could not start");
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    size_t got = 0;
    int rc = Z_OK;
    auto fail = [&](std::string text) {
        set_error(error, std::move(text));
        inflateEnd(&zs);
        return false;
    };
    for (const InflateTarget& t : targets) {
        auto* out = static_cast<Bytef*>(t.data);
        size_t left = t.size;
        while (left > 0) {
            if (rc == Z_STREAM_END)
                return fail("inflates to " + std::to_string(got) + " bytes, expected " + std::to_string(want));
            const uInt room = static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max()));
            zs.next_out = out;
            zs.avail_out = room;
            rc = inflate(&zs, Z_NO_FLUSH);
            if (inflate_failed(zs, rc, error)) {
                inflateEnd(&zs);
                return false;
            }
            const size_t produced = room - zs.avail_out;
            out += produced;
            left -= produced;
            got += produced;
            if (rc == Z_BUF_ERROR || (rc != Z_STREAM_END && produced == 0 && zs.avail_in == 0))
                return fail("compressed data is truncated");
        }
    }
    // Every target is full: the stream must end here.
    while (rc != Z_STREAM_END) {
        Bytef probe;
        zs.next_out = &probe;
        zs.avail_out = 1;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (inflate_failed(zs, rc, error)) {
            inflateEnd(&zs);
            return false;
        }
        if (zs.avail_out == 0) return fail("inflates past the expected " + std::to_string(want) + " bytes");
        if (rc == Z_BUF_ERROR || (rc != Z_STREAM_END && zs.avail_in == 0))
            return fail("compressed data is truncated");
    }
    const bool trailing = zs.avail_in > 0;
    inflateEnd(&zs);
    if (trailing) {
        set_error(error, "unexpected data after the end of the compressed stream");
        return false;
    }
    return true;
}

}  // namespace tessera
