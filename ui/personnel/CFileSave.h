#pragma once

#include <QByteArray>

// One save of a file: the new content is written beside the old file, in the
// same folder, and put in its place only once it is complete and on disk, so
// that a save that fails or is killed leaves the old file as it was. A name
// that is a link saves the file it points to, and the file keeps its mode
// and group.
//
// Where a file beside it could change what the operator has, the file is
// written in place as before: the folder takes no new file, the file belongs
// to another user (a new file would be ours), or it has more than one hard
// link (the others would keep the old content). A copy of the old content is
// kept first, beside the file (.name.before-save) or, where the folder takes
// no new file, under the user's state folder ($XDG_STATE_HOME or
// ~/.local/state, then qln72t-setup/, named by the file's whole path), and
// removed once the save is complete: a save killed partway leaves it, and an
// in-place save is refused where no copy can be kept. A copy that an earlier
// save left is kept as it is, as it holds what was there before that save.
//
// A name that is no regular file, or a file that may not be opened for
// writing, is refused. Nothing opened here can block.
class CFileSave {
public:
    CFileSave() = default;
    ~CFileSave();
    CFileSave(const CFileSave&) = delete;
    CFileSave& operator=(const CFileSave&) = delete;

    // False, with nothing changed, when the file cannot be saved at all.
    // Removes what a killed save of the same file left beside it.
    bool Open(const QByteArray& path);
    // Where the content goes.
    int Descriptor() const { return m_fd; }
    // Puts the written content in place and removes any copy of an older
    // content; false with errno set when it could not be (the old file is
    // then untouched, or, written in place, its copy is kept).
    bool Commit();
    // Gives up: what was written beside the old file is removed.
    void Abandon();
    // The content goes straight into the file.
    bool IsInPlace() const { return m_strTemporary.isEmpty(); }

    // The names of the files a save writes beside path begin with this.
    static QByteArray TemporaryPrefix(const QByteArray& path);
    // The copy of the old content that an in-place save of path keeps, where
    // one is now (left by a save that did not end); empty when there is none.
    static QByteArray FindCopy(const QByteArray& path);
    // The copy this save keeps while it writes in place; empty when none.
    const QByteArray& CopyPath() const { return m_strCopy; }

private:
    bool KeepCopy();
    void RemoveCopies();
    bool OpenInPlace();
    bool OpenBeside(const struct stat* old);
    void RemoveLeftovers() const;

    QByteArray m_strTarget;    // the file itself, a link followed
    QByteArray m_strTemporary; // beside it; empty when written in place
    QByteArray m_strCopy;      // the old content of a file written in place
    int m_fd = -1;
};
