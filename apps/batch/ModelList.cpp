/*
 * Builds the sorted list of models with the path each result goes to, and picks one share's models
 * out of it. read() collects absolute, cleaned paths from a folder search or a list file, settles
 * the root that output paths are relative to, sorts, and then refuses a model whose output clashes
 * with its own input or another's output. share() computes the split from the sizes of the whole
 * list in order, so tasks need the same list to agree on it.
 */
#include "ModelList.h"

#include "AsciiModel.h"
#include "LasModel.h"
#include "ModelColorizer.h"
#include "ShareSplit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// The added slash keeps /data/ab from counting as inside /data/a. The root folder already ends in
// one, so a second would match nothing.
bool holds(const QString& folder, const QString& path)
{
    return folder == QLatin1String("/") ? path.startsWith(folder)
                                        : path.startsWith(folder + QLatin1Char('/'));
}

// The deepest folder that holds every one of paths (absolute and cleaned).
QString commonFolder(const QStringList& paths)
{
    // paths must not be empty, as its first entry is the starting point. Whole folder names are
    // compared, not characters: /s/a1/x.ply and /s/a2/y.ply share just /s. When only the empty
    // part before the first slash is left, the joined text is empty and stands for the root.
    QStringList common = QFileInfo(paths.front()).absolutePath().split(QLatin1Char('/'));
    for (const QString& path : paths) {
        const QStringList parts = QFileInfo(path).absolutePath().split(QLatin1Char('/'));
        qsizetype same = 0;
        while (same < common.size() && same < parts.size() && common[same] == parts[same])
            ++same;
        common = common.mid(0, same);
    }
    const QString folder = common.join(QLatin1Char('/'));
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// An absolute path ignores from. Cleaning removes dots and doubled slashes, which holds() and the
// clash checks rely on because they compare paths as text.
QString absoluteClean(const QDir& from, const QString& path)
{
    return QDir::cleanPath(from.absoluteFilePath(path));
}

} // namespace

const QStringList& ModelList::patterns()
{
    static const QStringList all = [] {
        QStringList p = {QStringLiteral("*.ply")};
        for (const QStringList* suffixes : {&LasModel::suffixes(), &AsciiModel::suffixes()})
            for (const QString& suffix : *suffixes)
                p << QStringLiteral("*.") + suffix;
        return p;
    }();
    return all;
}

std::optional<ModelList> ModelList::read(const QString& source, const QString& outFolder, QString* error,
                                         bool* refused)
{
    // Both pointers are written without a test, so the caller must pass real ones; *refused is set
    // only on failure.
    const auto fail = [error, refused](const QString& why, bool usage) {
        *error = why;
        *refused = usage;
        return std::nullopt;
    };
    const QString out = outFolder.isEmpty() ? QString() : absoluteClean(QDir::current(), outFolder);
    QStringList paths;
    QString root;
    const QFileInfo given(source);
    if (given.isDir()) {
        root = absoluteClean(QDir::current(), source);
        QDirIterator search(root, patterns(), QDir::Files, QDirIterator::Subdirectories);
        // An output folder inside the folder searched holds the coloured files of an earlier run.
        const bool outInside = !out.isEmpty() && holds(root, out);
        while (search.hasNext()) {
            const QString path = QDir::cleanPath(search.next());
            if (!outInside || !holds(out, path))
                paths << path;
        }
        if (paths.isEmpty())
            return fail(QStringLiteral("no model to colour: the folder %1 and its subfolders hold no %2 file")
                            .arg(source, patterns().join(QLatin1Char(' '))),
                        true);
    } else {
        QFile list(source);
        if (!list.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the list %1: %2").arg(source, list.errorString()), false);
        const QDir listFolder = given.absoluteDir();
        // Trimming serves only to detect blank lines. The path itself keeps its spaces, which may
        // belong to the file name, and loses just the carriage return of a Windows line ending.
        for (const QString& line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                paths << absoluteClean(listFolder, line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line);
        if (paths.isEmpty())
            return fail(QStringLiteral("no model to colour: the list %1 names none").arg(source), true);
        root = QDir::cleanPath(listFolder.absolutePath());
        // A model outside the list's folder would get a relative path with .. in it and climb out
        // of the output folder: from /s/lists, /s/a/x.ply is ../a/x.ply. The common folder /s
        // gives a/x.ply instead.
        if (!std::all_of(paths.cbegin(), paths.cend(), [&root](const QString& p) { return holds(root, p); }))
            root = commonFolder(paths);
    }
    // A folder search returns files in no defined order, and the split depends on the order.
    paths.sort();

    std::vector<Model> models;
    std::map<QString, QString> modelOf;
    const QDir rootFolder(root);
    for (const QString& path : paths) {
        Model model;
        model.path = path;
        const QFileInfo relative(rootFolder.relativeFilePath(path));
        const QString folder =
            relative.path() == QLatin1String(".") ? QString() : relative.path() + QLatin1Char('/');
        // Only the last suffix is replaced, so sub/scan.1.ply keeps the name scan.1.
        model.output = folder + relative.completeBaseName() + ModelColorizer::outputSuffix(path);
        const QFileInfo file(path);
        // A path that is not a file stays in the list with 0 bytes instead of failing the whole
        // read.
        if (file.isFile()) {
            model.bytes = std::uint64_t(file.size());
            model.modified = file.lastModified().toMSecsSinceEpoch();
        }
        // Without an output folder this stays relative and cannot equal the absolute path of the
        // model.
        const QString written = out.isEmpty() ? model.output : out + QLatin1Char('/') + model.output;
        if (written == path)
            return fail(QStringLiteral("%1 would be written over itself").arg(path), true);
        // emplace() leaves an earlier entry in place, so taken names the first model with this
        // output. A path listed twice is refused here as well.
        const auto [taken, added] = modelOf.emplace(model.output, path);
        if (!added)
            return fail(QStringLiteral("%1 and %2 would both be written to %3")
                            .arg(taken->second, path, QDir::toNativeSeparators(written)),
                        true);
        models.push_back(model);
    }
    return ModelList(std::move(models));
}

std::vector<ModelList::Model> ModelList::share(const Share& share) const
{
    std::vector<std::uint64_t> sizes;
    sizes.reserve(all.size());
    for (const Model& model : all)
        sizes.push_back(model.bytes);
    // One share number comes back for each size, matched to the model by position, so sizes must
    // follow the order of the list.
    const std::vector<int> assigned = ShareSplit::assign(sizes, share.count());
    std::vector<Model> mine;
    for (std::size_t m = 0; m < all.size(); ++m)
        if (assigned[m] == share.index())
            mine.push_back(all[m]);
    return mine;
}
