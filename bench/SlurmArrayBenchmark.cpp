// A survey of 64 tiles of 1,000,000 points each (binary PLY and LAS, 1.8 GB) coloured through the array job
// on a one-node Slurm cluster of this machine (scripts/slurm/colour-tiles.sbatch with its defaults: one task
// per tile, one CPU each, from submission to the summary of the reports), beside the same tiles coloured by
// vomex-batch --models-from in one process on all cores. Counters: cluster_s, local_s, ratio = cluster_s /
// local_s, the scheduling overhead a user pays (target at most 1.3).
//
// Needs root and the Debian packages slurm-wlm and munge (scripts/slurm/test-cluster.sh installs them): it
// starts the cluster's daemons with scripts/slurm/one-node-cluster.sh and stops them at the end; where they
// cannot start the benchmark is skipped with the reason. Writes about 6 GB under the temporary folder
// (TMPDIR).
#include "ReadingFloor.h"
#include "SurveyTiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifndef VOMEX_BATCH_PATH
#error "VOMEX_BATCH_PATH must name the built batch command"
#endif
#ifndef VOMEX_SOURCE_DIR
#error "VOMEX_SOURCE_DIR must name the source tree, for its scripts"
#endif

namespace {

constexpr int tileCount = 64;
constexpr std::uint32_t pointsPerTile = 1000000;

struct Run
{
    bool ok = false;
    QString output; // what it wrote on both streams
};

Run runProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(-1);
    return {finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromLocal8Bit(process.readAll()).trimmed()};
}

QString script(const char* name)
{
    return QStringLiteral(VOMEX_SOURCE_DIR "/scripts/slurm/") + QLatin1String(name);
}

// The survey on disk and the cluster's daemons, for the whole run of the program.
struct Survey
{
    QTemporaryDir dir;
    QString problem; // why the benchmark cannot run, empty when it can
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    Survey()
    {
        // The daemons run as the munge and slurm users, who must enter the folder.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        QDir(dir.path()).mkpath(QStringLiteral("tiles"));
        QFile scene(dir.filePath(QStringLiteral("scene.vmx")));
        if (!scene.open(QIODevice::WriteOnly) || scene.write(survey::surveyScene()) < 0)
            problem = QStringLiteral("cannot write the scene in ") + dir.path();
        for (int tile = 0; tile < tileCount && problem.isEmpty(); ++tile) {
            QFile file(dir.filePath(QStringLiteral("tiles/tile-%1.%2")
                                        .arg(tile, 2, 10, QLatin1Char('0'))
                                        .arg(tile % 2 ? QStringLiteral("las") : QStringLiteral("ply"))));
            const QByteArray bytes =
                tile % 2 ? survey::tileLas(tile, pointsPerTile) : survey::tilePly(tile, pointsPerTile);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                problem = QStringLiteral("cannot write ") + file.fileName() + QStringLiteral(": ") +
                          file.errorString();
        }
        if (!problem.isEmpty())
            return;
        const Run started =
            runProcess(QStringLiteral("bash"),
                       {script("one-node-cluster.sh"), QStringLiteral("start"), cluster()}, environment);
        if (!started.ok)
            problem = started.output.isEmpty() ? QStringLiteral("the cluster did not start") : started.output;
        environment.insert(QStringLiteral("SLURM_CONF"), cluster() + QStringLiteral("/slurm.conf"));
        environment.insert(QStringLiteral("VOMEX_BATCH"), QStringLiteral(VOMEX_BATCH_PATH));
    }
    ~Survey()
    {
        runProcess(QStringLiteral("bash"), {script("one-node-cluster.sh"), QStringLiteral("stop"), cluster()},
                   environment);
    }
    Survey(const Survey&) = delete;
    Survey& operator=(const Survey&) = delete;

    QString cluster() const { return dir.filePath(QStringLiteral("cluster")); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

Survey& theSurvey()
{
    static Survey survey;
    return survey;
}

void BM_SlurmArrayJob(benchmark::State& state)
{
    Survey& survey = theSurvey();
    if (!survey.problem.isEmpty()) {
        state.SkipWithError(survey.problem.toStdString().c_str());
        return;
    }
    double cluster = 0, local = 0;
    for (auto _ : state) {
        QDir(survey.path("cluster-out")).removeRecursively();
        QDir(survey.path("local-out")).removeRecursively();
        auto start = BenchClock::now();
        const Run array =
            runProcess(QStringLiteral("bash"),
                       {script("colour-tiles.sbatch"), QStringLiteral("--wait"), survey.path("scene.vmx"),
                        survey.path("tiles"), survey.path("cluster-out")},
                       survey.environment);
        const double a = secondsSince(start);
        start = BenchClock::now();
        const Run one =
            runProcess(QStringLiteral(VOMEX_BATCH_PATH),
                       {QStringLiteral("--models-from"), survey.path("tiles"), QStringLiteral("--scene"),
                        survey.path("scene.vmx"), QStringLiteral("--out"), survey.path("local-out")},
                       survey.environment);
        const double b = secondsSince(start);
        if (!array.ok || !one.ok) {
            state.SkipWithError((array.ok ? one.output : array.output).toStdString().c_str());
            return;
        }
        cluster += a;
        local += b;
        state.SetIterationTime(a);
    }
    const double n = double(state.iterations());
    state.counters["cluster_s"] = cluster / n;
    state.counters["local_s"] = local / n;
    state.counters["ratio"] = cluster / local;
}

} // namespace

BENCHMARK(BM_SlurmArrayJob)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
