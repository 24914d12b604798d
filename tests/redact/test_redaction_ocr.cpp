// Secrets on real text drawn with real fonts at everyday sizes, found with the system's Tesseract,
// covered before the step is written; then the `tesseract` program itself reads every stored and
// exported picture, and finds none of them.
#include "document/Guide.h"
#include "document/GuideStore.h"
#include "export/Exporter.h"
#include "platform/ocr/TesseractRecognizer.h"
#include "redact/ReadingMemory.h"
#include "redact/Redactor.h"
#include "redact/StepScreening.h"
#include "support/SecretScreens.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::testing;

namespace {

// What the tesseract program reads off a picture file, at its own size and at twice that (small
// text is read far better larger), with all white space taken out.
QString readByTesseract(const QString& file, const QString& scratch) {
    QString all;
    QImage twice(file);
    const QString large = scratch + "/twice.png";
    twice.scaled(twice.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(large);
    for (const QString& path : {file, large}) {
        QProcess tesseract;
        tesseract.start("tesseract", {path, "stdout", "--psm", "11"});
        if (!tesseract.waitForFinished(120000) || tesseract.exitCode() != 0)
            return "(tesseract failed on " + path + ": " + tesseract.readAllStandardError() + ")";
        all += QString::fromUtf8(tesseract.readAllStandardOutput());
    }
    all.remove(QRegularExpression("\\s"));
    return all;
}

// The parts of a secret that, read anywhere, would give it away: any eight characters in a row.
QString readablePart(const QString& secret, const QString& read) {
    QString compact = secret;
    compact.remove(' ');
    for (qsizetype i = 0; i + 8 <= compact.size(); ++i)
        if (read.contains(compact.mid(i, 8), Qt::CaseInsensitive))
            return compact.mid(i, 8);
    return {};
}

QList<std::pair<QString, ScreenItem>> everyKind() {
    return {
        {"$ git config user.email", {SecretKind::email, "jane.doe@example.com", {}}},
        {"Card number", {SecretKind::card, "4556 7375 8689 9855", {}}},
        {"IBAN", {SecretKind::iban, "DE89 3704 0044 0532 0130 00", {}}},
        {"Server", {SecretKind::ip, "192.168.178.24", {}}},
        {"Gateway", {SecretKind::ip, "2001:db8:85a3::8a2e:370:7334", {}}},
        {"GITHUB_TOKEN=", {SecretKind::token, "ghp_R8kd93jfL2mQpaZxW7vB4nR6tY1uE5sC9hGq", {}}},
        {"aws_access_key_id =", {SecretKind::token, "AKIAQX7RJ4MZLWN2E5TB", {}}},
        {"Customer", {SecretKind::word, "Kestrelworks", {}}},
        {"Released", {std::nullopt, "2024-05-17 version 3.14.2", {}}},
        {"Total", {std::nullopt, "Order 48213 1,234.56 EUR", {}}},
    };
}

} // namespace

class RedactionOcrTest : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<TesseractRecognizer> m_reader;
    SecretDetector::Read m_read;
    RedactionOptions m_options;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        m_reader = TesseractRecognizer::create(QLocale(QLocale::English), TesseractRecognizer::Layout::page);
        QVERIFY2(m_reader && m_reader->load(), "Tesseract with English data must be installed");
        m_read = [reader = m_reader](const QImage& prepared) {
            QList<ReadWord> words;
            for (const ScreenWord& w :
                 reader->words(prepared, TextRecognizer::Clock::now() + std::chrono::minutes(2)))
                words.append({w.text, w.box});
            return words;
        };
        m_options.words = {"kestrelworks"};
        QVERIFY(m_dir.isValid());
    }

    void secretsAreCoveredOpaquely_listedInTheRecord_andUnreadableInEveryStoredAndExportedPicture() {
        const SecretScreen terminal = drawScreen(everyKind(), 14, true);
        const SecretScreen web = drawScreen(everyKind(), 12, false);
        const SecretScreen plain =
            drawScreen({{"Released", {std::nullopt, "2024-05-17 version 3.14.2", {}}},
                        {"Welcome", {std::nullopt, "Click Save to keep your work", {}}}},
                       14, false, QSize(640, 200));
        // The originals, to show the tesseract program reads these secrets when they are there.
        terminal.image.save(m_dir.filePath("terminal-original.png"));
        const QString unredacted = readByTesseract(m_dir.filePath("terminal-original.png"), m_dir.path());
        int readable = 0;
        for (const ScreenItem& item : terminal.items)
            readable += item.kind && !readablePart(item.text, unredacted).isEmpty();
        QVERIFY2(readable >= 6, qPrintable("the check itself reads too little: " + unredacted));

        Guide guide;
        guide.setIntake(StepScreening::intake(m_read, [this] { return m_options; }));
        const QList<const SecretScreen*> screens{&terminal, &web, &plain};
        QList<Step> given;
        for (const SecretScreen* screen : screens) {
            given.append(Step::make(Image(screen->image), 1, "s"));
            guide.append(given.last());
        }
        QVERIFY(guide.steps().isEmpty()); // nothing joins, so nothing can be written, before it is screened
        QTRY_COMPARE_WITH_TIMEOUT(guide.steps().size(), 3, 120000);

        for (int s = 0; s < 2; ++s) {
            const Step& step = guide.steps()[s];
            const QImage pixels = step.base.pixels();
            // Each secret's whole box lies under covered regions; nothing harmless is covered.
            for (const ScreenItem& item : screens[s]->items) {
                const QRect box = item.box.adjusted(1, 2, -1, -2);
                qsizetype coveredPixels = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        coveredPixels += pixels.pixel(x, y) == Redactor::fill.rgb();
                const double share = double(coveredPixels) / (box.width() * box.height());
                if (item.kind)
                    QVERIFY2(
                        share > 0.99,
                        qPrintable(QString("%1 on screen %2: %3 covered").arg(item.text).arg(s).arg(share)));
                else
                    QVERIFY2(share == 0, qPrintable(item.text + " was covered"));
            }
            // One colour, no trace of the glyphs, and the record says what each region was.
            QSet<SecretKind> kinds;
            for (const Redaction& region : step.redactions) {
                kinds.insert(region.kind);
                const QRect r = region.rect.toAlignedRect();
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        QCOMPARE(pixels.pixel(x, y), Redactor::fill.rgb());
            }
            QCOMPARE(kinds, (QSet<SecretKind>{SecretKind::email, SecretKind::card, SecretKind::iban,
                                              SecretKind::ip, SecretKind::token, SecretKind::word}));
        }
        // A step without secrets is the very step given: the same picture, byte for byte.
        QVERIFY(guide.steps()[2].base.sameAs(given[2].base));
        QVERIFY(guide.steps()[2].redactions.isEmpty());

        const QString folder = m_dir.filePath("Secrets.trovix");
        GuideStore::write(guide, folder, false);
        QCOMPARE(GuideStore::read(folder).steps[0].redactions, guide.steps()[0].redactions);
        QFile plainFile(folder + '/' + guide.steps()[2].imageName());
        QVERIFY(plainFile.open(QIODevice::ReadOnly));
        QCOMPARE(plainFile.readAll(), given[2].base.png());
        const QString markdown = m_dir.filePath("export");
        Exporter::writeMarkdown("Secrets", guide.steps(), ExportQuality::full, markdown, {});

        QStringList pictures;
        for (const QString& root : {folder, markdown})
            for (QDirIterator it(root, {"*.png", "*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
                 it.hasNext();)
                pictures.append(it.next());
        QCOMPARE(pictures.size(), 3 + 3 + 1); // steps and thumbnail in the folder, steps in the export
        for (const QString& picture : pictures) {
            const QString read = readByTesseract(picture, m_dir.path());
            QVERIFY2(!read.startsWith("(tesseract failed"), qPrintable(read));
            for (const SecretScreen* screen : screens)
                for (const ScreenItem& item : screen->items)
                    if (item.kind)
                        QVERIFY2(readablePart(item.text, read).isEmpty(),
                                 qPrintable(QString("%1 readable in %2: %3").arg(item.text, picture, read)));
        }
    }

    // A screen that differs from the one before in one value is read again only around that value;
    // the secret that appeared there is found, and those read before are still covered.
    void aScreenThatMostlyRepeats_isReadOnlyWhereItChanged() {
        QList<std::pair<QString, ScreenItem>> before = everyKind();
        before[0].second = {std::nullopt, "not set", {}};
        const SecretScreen after = drawScreen(everyKind(), 13, false);
        qint64 pixelsRead = 0;
        const SecretDetector::Read read = ReadingMemory::remembering([&](const QImage& part) {
            pixelsRead += qint64(part.width()) * part.height();
            return m_read(part);
        });
        const qsizetype foundBefore =
            SecretDetector::detect(drawScreen(before, 13, false).image, 1, read, m_options).size();
        const qint64 firstReading = pixelsRead;
        const QList<Redaction> found = SecretDetector::detect(after.image, 1, read, m_options);
        QVERIFY2(pixelsRead - firstReading < firstReading / 5,
                 qPrintable(QString("%1 of %2").arg(pixelsRead - firstReading).arg(firstReading)));
        QCOMPARE(found.size(), foundBefore + 1);
        const QRect email = after.items.first().box;
        QVERIFY(std::any_of(found.cbegin(), found.cend(), [&](const Redaction& region) {
            return region.kind == SecretKind::email &&
                   region.rect.contains(QRectF(email.adjusted(1, 2, -1, -2)));
        }));
    }
};

QTEST_MAIN(RedactionOcrTest)
#include "test_redaction_ocr.moc"
