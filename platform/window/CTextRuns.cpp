/*
 * Keeps a text as a row of runs, each either characters or a stretch of bytes in a shared store
 * that is turned into characters through a fixed-width glyph table only when read. Appending
 * extends the last run where it can; edits cut runs at both ends of a range, swap whole runs and
 * join what then touches. Starts and the total length are kept in step with the run lengths, so an
 * offset is found by binary search. Copies of a text share byte stores, and a store only ever
 * grows at its end.
 */
#include "platform/window/CTextRuns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

// Formats all 256 bytes once, up front. The first glyph sets the width and the others must match
// it, because offsets are later turned into bytes by dividing by that one width.
CByteGlyphs::CByteGlyphs(const std::function<std::string(std::uint8_t)>& format) {
    for (int b = 0; b < 256; ++b) {
        const std::string glyph = format(static_cast<std::uint8_t>(b));
        const int width = static_cast<int>(glyph.size());
        if (width < 1 || width > MAX_WIDTH || (b > 0 && width != m_nWidth))
            throw std::invalid_argument("byte glyphs of unequal or unusable widths");
        m_nWidth = width;
        // Glyphs lie a fixed MAX_WIDTH apart however narrow they are, so byte b's glyph begins at
        // b * MAX_WIDTH.
        std::memcpy(m_chars.data() + b * MAX_WIDTH, glyph.data(), glyph.size());
    }
}

// Bytes in the order they were appended, never changed once there: a holder
// of the text sees only the bytes its runs cover, so another may go on
// appending to the same store.
//
// A small store lives on the heap; a large one is a mapping of its own that
// grows by doubling its address space (moved by the system, not copied), and
// whose pages are made ready a megabyte at a time ahead of the writing, so
// that a long stream costs one call per megabyte instead of a page fault per
// page.
struct CTextRuns::ByteStore {
    static constexpr qsizetype MAPPED_FROM = 1 << 20;
    static constexpr qsizetype READY_STEP = 1 << 20;

    std::uint8_t* data = nullptr;
    qsizetype size = 0;
    qsizetype capacity = 0;
    // How far into the mapping pages have been asked for ahead of the writing; used only once the
    // store is mapped.
    qsizetype ready = 0;
    bool mapped = false;

    ByteStore() = default;
    ByteStore(const ByteStore&) = delete;
    ByteStore& operator=(const ByteStore&) = delete;
    ~ByteStore() {
        if (mapped)
            munmap(data, static_cast<size_t>(capacity));
        else
            std::free(data);
    }

    // May move the data, so a pointer into the store taken before a push must not be used after
    // it.
    void Push(std::span<const std::uint8_t> bytes) {
        const auto n = static_cast<qsizetype>(bytes.size());
        if (size + n > capacity)
            Grow(size + n);
        if (mapped && size + n > ready)
            MakeReady(size + n);
        std::memcpy(data + size, bytes.data(), bytes.size());
        size += n;
    }

    void Grow(qsizetype need) {
        // At least doubling keeps the number of moves small: a capacity of 256 that needs 300
        // becomes 512. A mapped store is already at or above MAPPED_FROM, so its doubled size
        // never reaches the realloc branch below.
        const qsizetype wanted = std::max({need, capacity * 2, qsizetype(256)});
        if (wanted < MAPPED_FROM) {
            auto* grown =
                static_cast<std::uint8_t*>(std::realloc(data, static_cast<size_t>(wanted)));
            if (!grown)
                throw std::bad_alloc();
            data = grown;
            capacity = wanted;
            return;
        }
        const qsizetype page = sysconf(_SC_PAGESIZE);
        const qsizetype length = (wanted + page - 1) / page * page;
        void* grown = mapped ? mremap(data, static_cast<size_t>(capacity),
                                      static_cast<size_t>(length), MREMAP_MAYMOVE)
                             : mmap(nullptr, static_cast<size_t>(length), PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // Both calls report failure this way. The fields are still untouched here, so the store
        // keeps its bytes when this throws.
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        if (!mapped) {
            std::memcpy(grown, data, static_cast<size_t>(size));
            std::free(data);
            // Rounded down because madvise wants a start on a page boundary: with pages of 4096, a
            // size of 5000 gives 4096.
            ready = size / page * page;
            mapped = true;
        }
        data = static_cast<std::uint8_t*>(grown);
        capacity = length;
    }

    void MakeReady(qsizetype need) {
        const qsizetype to = std::min(capacity, std::max(need, ready + READY_STEP));
#ifdef MADV_POPULATE_WRITE
        // Older systems refuse the advice; their pages then fault as usual.
        madvise(data + ready, static_cast<size_t>(to - ready), MADV_POPULATE_WRITE);
#endif
        ready = to;
    }
};

// The offset counts from the start of the whole text and must lie in this run. With glyphs 3 wide,
// the eighth character (k = 7) is character 1 of byte 2's glyph. The cast to unsigned char keeps
// characters above 127 from turning negative before they widen.
char16_t CTextRuns::RunView::CharAt(qsizetype offset) const {
    const qsizetype k = offset - start;
    if (!bytes)
        return text[k].unicode();
    const int width = glyphs->Width();
    return static_cast<unsigned char>(glyphs->Of(bytes[k / width])[k % width]);
}

void CTextRuns::clear() {
    m_runs.clear();
    m_nSize = 0;
}

// The run keeps the address of the glyph table, so the table must outlive the texts built with it,
// and two tables with equal glyphs still count as different.
void CTextRuns::AppendBytes(std::span<const std::uint8_t> bytes, const CByteGlyphs& glyphs) {
    if (bytes.empty())
        return;
    const auto added = static_cast<qsizetype>(bytes.size()) * glyphs.Width();
    if (!m_runs.empty()) {
        Run& last = m_runs.back();
        // The store may be extended only if this run reaches its end. If two texts share 10 bytes
        // and one appends 5, the other's run still ends at 10 while the store holds 15, so its
        // next bytes start a new store.
        if (last.IsBytes() && last.glyphs == &glyphs &&
            last.first + last.length / glyphs.Width() == last.store->size) {
            // Pushed before the lengths change, so a failed allocation leaves the text as it was.
            last.store->Push(bytes);
            last.length += added;
            m_nSize += added;
            return;
        }
    }
    Run run;
    run.store = std::make_shared<ByteStore>();
    run.store->Push(bytes);
    run.glyphs = &glyphs;
    run.length = added;
    AppendRun(std::move(run));
}

void CTextRuns::AppendText(QStringView text) {
    if (text.isEmpty())
        return;
    Run run;
    run.text = text.toString();
    run.length = text.size();
    AppendRun(std::move(run));
}

// Copies the runs but not their bytes: both texts then hold the same stores.
void CTextRuns::Append(const CTextRuns& more) {
    for (const Run& run : more.m_runs)
        AppendRun(run);
}

// Takes a run with any start and places it at the end. It joins the last run when both are
// characters, or when both show neighbouring bytes of one store through one table; this also heals
// cuts made earlier by SplitAt.
void CTextRuns::AppendRun(Run run) {
    run.start = m_nSize;
    m_nSize += run.length;
    if (!m_runs.empty()) {
        Run& last = m_runs.back();
        if (!last.IsBytes() && !run.IsBytes()) {
            last.text += run.text;
            last.length += run.length;
            return;
        }
        if (last.IsBytes() && run.store == last.store && run.glyphs == last.glyphs &&
            last.first + last.length / last.glyphs->Width() == run.first) {
            last.length += run.length;
            return;
        }
    }
    m_runs.push_back(std::move(run));
}

qsizetype CTextRuns::RunIndexOf(qsizetype offset) const {
    if (m_runs.empty())
        return 0;
    // Finds the first run that starts after the offset and steps back one. With starts 0, 10 and
    // 25, offset 10 gives run 1; an offset at the end of the text gives the last run.
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
                                        [](qsizetype o, const Run& run) { return o < run.start; });
    return std::max<qsizetype>(0, (after - m_runs.begin()) - 1);
}

CTextRuns::RunView CTextRuns::RunAt(qsizetype index) const {
    const Run& run = m_runs[static_cast<size_t>(index)];
    RunView view;
    view.start = run.start;
    view.length = run.length;
    if (run.IsBytes()) {
        // Points straight into the store, so the view holds only until the store next grows or is
        // released.
        view.bytes = run.store->data + run.first;
        view.glyphs = run.glyphs;
    } else {
        view.text = run.text;
    }
    return view;
}

// Searches for the run on each call; the offset must be below the size, which rules out an empty
// text.
char16_t CTextRuns::At(qsizetype offset) const {
    return RunAt(RunIndexOf(offset)).CharAt(offset);
}

// Makes a run begin at the offset and returns its index, or the run count at or past the end. The
// text reads the same afterwards, but indexes of later runs may shift.
qsizetype CTextRuns::SplitAt(qsizetype offset) {
    if (offset >= m_nSize)
        return RunCount();
    const qsizetype i = RunIndexOf(offset);
    Run& run = m_runs[static_cast<size_t>(i)];
    const qsizetype k = offset - run.start;
    if (k == 0)
        return i;
    std::vector<Run> parts;
    if (!run.IsBytes()) {
        Run head = run;
        head.text = run.text.first(k);
        head.length = k;
        Run tail = run;
        tail.text = run.text.sliced(k);
        tail.length = run.length - k;
        parts = {std::move(head), std::move(tail)};
    } else {
        // With glyphs 3 wide and a run of 4 bytes, a cut at k = 7 gives glyph 2, within 1: a head
        // of 2 bytes, one character, two characters, and a tail of 1 byte. Head and tail still
        // share the store; empty ones are left out, since runs of no length would share a start.
        const int width = run.glyphs->Width();
        const qsizetype glyph = k / width;
        const qsizetype within = k % width;
        Run head = run;
        head.length = glyph * width;
        if (head.length > 0)
            parts.push_back(head);
        if (within > 0) {
            // A cut through one byte's glyph: its two parts become text.
            const QString chars =
                QString::fromLatin1(run.glyphs->Of(run.store->data[run.first + glyph]), width);
            Run left;
            left.text = chars.first(within);
            left.length = within;
            Run right;
            right.text = chars.sliced(within);
            right.length = width - within;
            parts.push_back(std::move(left));
            parts.push_back(std::move(right));
        }
        Run tail = run;
        tail.first = run.first + glyph + (within > 0 ? 1 : 0);
        tail.length = run.length - (tail.first - run.first) * width;
        if (tail.length > 0)
            parts.push_back(std::move(tail));
    }
    m_runs.erase(m_runs.begin() + i);
    m_runs.insert(m_runs.begin() + i, parts.begin(), parts.end());
    Restart(i);
    qsizetype at = i;
    // The parts begin at run i, and the one wanted may be up to two further on.
    while (m_runs[static_cast<size_t>(at)].start < offset)
        ++at;
    return at;
}

// Recomputes starts from this run on, and the total size, from the lengths alone; the runs before
// it must already be right.
void CTextRuns::Restart(qsizetype from) {
    qsizetype start = from > 0 ? m_runs[static_cast<size_t>(from - 1)].start +
                                     m_runs[static_cast<size_t>(from - 1)].length
                               : 0;
    for (auto k = static_cast<size_t>(from); k < m_runs.size(); ++k) {
        m_runs[k].start = start;
        start += m_runs[k].length;
    }
    m_nSize = start;
}

void CTextRuns::MergeTextRuns(qsizetype from, qsizetype to) {
    from = std::max<qsizetype>(0, from);
    to = std::min<qsizetype>(RunCount() - 1, to);
    if (from > to)
        return;
    // A scratch text does the joining through AppendRun; its starts count from 0, so Restart puts
    // them right afterwards.
    CTextRuns joined;
    for (qsizetype k = from; k <= to; ++k)
        joined.AppendRun(m_runs[static_cast<size_t>(k)]);
    m_runs.erase(m_runs.begin() + from, m_runs.begin() + to + 1);
    m_runs.insert(m_runs.begin() + from, std::make_move_iterator(joined.m_runs.begin()),
                  std::make_move_iterator(joined.m_runs.end()));
    Restart(from);
}

void CTextRuns::Replace(qsizetype from, qsizetype to, QStringView text) {
    from = std::clamp<qsizetype>(from, 0, m_nSize);
    to = std::clamp<qsizetype>(to, from, m_nSize);
    if (from == to && text.isEmpty())
        return;
    if (from == m_nSize) {
        AppendText(text);
        return;
    }
    // Both ends become run boundaries, so the replaced range is whole runs, i up to but not
    // including j. Index i is taken last, when no further split can shift it.
    SplitAt(to);
    const qsizetype i = SplitAt(from);
    qsizetype j = i;
    while (j < RunCount() && m_runs[static_cast<size_t>(j)].start < to)
        ++j;
    m_runs.erase(m_runs.begin() + i, m_runs.begin() + j);
    if (!text.isEmpty()) {
        Run run;
        run.text = text.toString();
        run.length = text.size();
        m_runs.insert(m_runs.begin() + i, std::move(run));
    }
    Restart(i);
    // Typing inside one run of characters leaves three in a row, which become one again; after a
    // deletion, the two sides that now meet are joined if they can be.
    MergeTextRuns(i - 1, i + 1);
}

CTextRuns CTextRuns::Mid(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, m_nSize);
    to = std::clamp<qsizetype>(to, from, m_nSize);
    CTextRuns part;
    if (from == to)
        return part;
    // Whole glyphs of one run of bytes, as the unshown part of the receive
    // echo always is: that run's bytes, without cutting the rest to size.
    const Run& first = m_runs[static_cast<size_t>(RunIndexOf(from))];
    if (first.IsBytes() && to <= first.start + first.length) {
        const int width = first.glyphs->Width();
        if ((from - first.start) % width == 0 && (to - first.start) % width == 0) {
            // With glyphs 3 wide and a run starting at 100, the range 106 to 112 skips 2 bytes and
            // keeps 2.
            Run piece = first;
            piece.first = first.first + (from - first.start) / width;
            piece.length = to - from;
            part.AppendRun(std::move(piece));
            return part;
        }
    }
    for (qsizetype k = RunIndexOf(from); k < RunCount(); ++k) {
        const Run& run = m_runs[static_cast<size_t>(k)];
        if (run.start >= to)
            break;
        part.AppendRun(run);
    }
    // Trim the ends: the part starts where the first run it took started.
    const qsizetype base = m_runs[static_cast<size_t>(RunIndexOf(from))].start;
    // The back goes first: trimming the front would shift the offset at which the back is cut.
    // Only this part's run list is edited, not the source or the shared bytes.
    part.Replace(to - base, part.size(), {});
    part.Replace(0, from - base, {});
    return part;
}

QString CTextRuns::Text(qsizetype from, qsizetype to) const {
    from = std::clamp<qsizetype>(from, 0, m_nSize);
    to = std::clamp<qsizetype>(to, from, m_nSize);
    QString text;
    if (from == to)
        return text;
    // Sized once for the whole range; the runs follow each other without gaps, so the loop fills
    // it exactly.
    text.resize(to - from);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype k = RunIndexOf(from); k < RunCount(); ++k) {
        const RunView run = RunAt(k);
        if (run.start >= to)
            break;
        const qsizetype a = std::max(from, run.start) - run.start;
        const qsizetype b = std::min(to, run.start + run.length) - run.start;
        if (!run.bytes) {
            std::memcpy(out, run.text.utf16() + a, (b - a) * sizeof(char16_t));
            out += b - a;
            continue;
        }
        const int width = run.glyphs->Width();
        // The range may begin or end inside a glyph. With glyphs 3 wide, a = 4 and b = 8 take the
        // last two characters of byte 1 and the first two of byte 2.
        for (qsizetype c = a; c < b;) {
            const char* glyph = run.glyphs->Of(run.bytes[c / width]);
            for (qsizetype w = c % width; w < width && c < b; ++w, ++c)
                *out++ = static_cast<unsigned char>(glyph[w]);
        }
    }
    return text;
}

bool CTextRuns::operator==(QStringView text) const {
    // Lengths are compared first, so a text of another length is told apart without composing this
    // one.
    return text.size() == m_nSize && Text(0, m_nSize) == text;
}
