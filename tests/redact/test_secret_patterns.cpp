// Secrets in text as a recogniser reads it, the step record that keeps covered regions, and the
// order in which screened steps join a guide.
#include "document/Guide.h"
#include "document/GuideJson.h"
#include "redact/Redactor.h"
#include "redact/SecretPatterns.h"

#include <QPromise>
#include <QTest>

using namespace trovix;

namespace {

// The kinds and texts of every secret found in a line.
QStringList found(const QString& line, const RedactionOptions& options = {}) {
    QStringList out;
    for (const SecretMatch& m : SecretPatterns::find(line, options))
        out.append(secretKindName(m.kind) + ':' + line.mid(m.start, m.length));
    return out;
}

} // namespace

class SecretPatternsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_coversEachKindOfSecretAndOnlyTheSecret() {
        QCOMPARE(found("Contact: jane.doe@example.com, thanks"), QStringList{"email:jane.doe@example.com"});
        QCOMPARE(found("jane.doe@exampl"), QStringList{"email:jane.doe@exampl"}); // cut off by the field
        QCOMPARE(found("Card 4111 1111 1111 1111 exp 12/29"), QStringList{"card:4111 1111 1111 1111"});
        QCOMPARE(found("IBAN DE89 3704 0044 0532 0130 00 BIC COBADEFFXXX"),
                 QStringList{"iban:DE89 3704 0044 0532 0130 00"});
        QCOMPARE(found("GB29NWBK60161331926819"), QStringList{"iban:GB29NWBK60161331926819"});
        QCOMPARE(found("ping 192.168.10.24 and fe80::1ff:fe23:4567:890a now"),
                 (QStringList{"ip:192.168.10.24", "ip:fe80::1ff:fe23:4567:890a"}));
        QCOMPARE(found("Gateway 2001:db8:85a3: :8a2e:370: 7334, ok"),
                 QStringList{"ip:2001:db8:85a3: :8a2e:370: 7334"});
        QCOMPARE(found("export GITHUB_TOKEN=ghp_a8Kd93jfL2mQp0ZxW7vB4nR6tY1uE5sC9hGq"),
                 QStringList{"token:ghp_a8Kd93jfL2mQp0ZxW7vB4nR6tY1uE5sC9hGq"});
        QCOMPARE(found("key AKIAIOSFODNN7EXAMPLE"), QStringList{"token:AKIAIOSFODNN7EXAMPLE"});
        QCOMPARE(found("-----BEGIN RSA PRIVATE KEY-----"), QStringList{"token:BEGIN RSA PRIVATE KEY-----"});
        QCOMPARE(found("secret: Zq8XvT2mK9pLr4Wn7Yb3Hc6Jd"), QStringList{"token:Zq8XvT2mK9pLr4Wn7Yb3Hc6Jd"});
        // What a recogniser makes of small text: spaces after dots, letters for digits.
        QCOMPARE(found("Key pe. Loka@example. com"), QStringList{"email:pe. Loka@example. com"});
        QCOMPARE(found("Note NLO4 IXPF 6920 9215 15"), QStringList{"iban:NLO4 IXPF 6920 9215 15"});
        QCOMPARE(found("Note NL91 URC) 6555 8740 57"), QStringList{"iban:NL91 URC) 6555 8740 57"});
        QCOMPARE(found("Field 2001:db8:8d29:5c18::lec"), QStringList{"ip:2001:db8:8d29:5c18::lec"});
        // A recogniser that splits a token where two letters sit apart: the pieces are joined.
        QCOMPARE(found("TOKEN=ghp_a8Kd93j fL2mQp0ZxW7vB4nR6tY 1uE5sC9hGq and more"),
                 QStringList{"token:ghp_a8Kd93j fL2mQp0ZxW7vB4nR6tY 1uE5sC9hGq"});
    }

    void find_leavesNumbersDatesVersionsAndWordsAlone() {
        for (const char* harmless :
             {"Version 3.14.2 released on 2024-05-17 at 12:30:45", "Order 48213 total 1,234.56 EUR",
              "Card 4111 1111 1111 1112", "IBAN DE89370400440532013001", "std::vector<int> a::b",
              "call +49 30 1234 5678", "build 123456 of continuous_integration_pipeline_name",
              "a 999.1.1.1 address", "commit message: fix the thing", "AB12 CDEF GHIJ KLMN OPQR words"})
            QVERIFY2(found(harmless).isEmpty(),
                     qPrintable(QString(harmless) + " → " + found(harmless).join(", ")));
    }

    void find_matchesTheUsersWordsWholeAndInAnyCase_andHonoursSwitchedOffKinds() {
        RedactionOptions options;
        options.words = {"Acme", "db-prod-3"};
        QCOMPARE(found("ACME invoices on db-prod-3, not Acmeville or db-prod-30", options),
                 (QStringList{"word:ACME", "word:db-prod-3"}));
        options.set(SecretKind::word, false);
        options.set(SecretKind::email, false);
        QCOMPARE(found("acme mail jane@example.com from 10.0.0.1", options), QStringList{"ip:10.0.0.1"});
        QVERIFY(RedactionOptions{}.anyOn());
        RedactionOptions none;
        for (const SecretKind kind : RedactionOptions::detectable())
            none.set(kind, false);
        QVERIFY(!none.anyOn());
    }

    void stepRecord_keepsCoveredRegions_andAGuideWithoutThemIsWrittenAsBefore() {
        GuideRecord record;
        record.title = "T";
        StepRecord step{QUuid::createUuid(), "s", "", 2, {}};
        record.steps = {step};
        const QByteArray plain = GuideJson::encode(record, "guide.json");
        QVERIFY(!plain.contains("redactions"));
        record.steps[0].redactions = {{SecretKind::email, QRectF(10, 20, 30.5, 8)},
                                      {SecretKind::manual, QRectF(0, 0, 1, 1)}};
        const QByteArray covered = GuideJson::encode(record, "guide.json");
        QCOMPARE(GuideJson::decode(covered, "guide.json").steps[0].redactions, record.steps[0].redactions);
        QVERIFY(GuideJson::decode(plain, "guide.json").steps[0].redactions.isEmpty());
        // A reader that knows nothing of the key reads the same guide.
        QByteArray unknownKind = covered;
        unknownKind.replace("\"email\"", "\"secretsauce\"");
        try {
            GuideJson::decode(unknownKind, "/g/guide.json");
            QFAIL("an unknown kind was accepted");
        } catch (const std::exception&) {
        }
    }

    void cover_fillsOpaquely_andUncoverGivesBackTheOriginalPixelsOnlyWhileTheyAreInMemory() {
        QImage picture(200, 100, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                picture.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
        const Step step = Step::make(Image(picture), 2, "s");
        const Step covered = Redactor::cover(
            step, {{SecretKind::email, QRectF(10, 10, 20.2, 5)}, {SecretKind::card, QRectF(15, 12, 30, 10)}});
        const QImage pixels = covered.base.pixels();
        for (const QRect& r : {QRect(20, 20, 41, 10), QRect(30, 24, 60, 20)})
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    QCOMPARE(pixels.pixel(x, y), Redactor::fill.rgb());
        QCOMPARE(pixels.pixel(19, 19), picture.pixel(19, 19));
        QVERIFY(Redactor::canUncover(covered));

        // Uncovering the first leaves the overlap with the second covered.
        const Step back = Redactor::uncover(covered, 0);
        QCOMPARE(back.redactions.size(), 1);
        QCOMPARE(back.base.pixels().pixel(20, 20), picture.pixel(20, 20));
        QCOMPARE(back.base.pixels().pixel(30, 24), Redactor::fill.rgb());
        QCOMPARE(Redactor::uncover(back, 0).base.pixels(), picture);

        // Read back from disk a step has no original: its regions are final.
        Step restored = Step::restore(covered.id, "s", "", covered.base, 2, {});
        restored.redactions = covered.redactions;
        QVERIFY(!Redactor::canUncover(restored));
        QCOMPARE(Redactor::uncover(restored, 0).redactions.size(), 2);
    }

    void intake_admitsStepsInTheOrderAppended_andLetsAFailedOneInUnchanged() {
        Guide guide;
        QList<QPromise<Step>*> promises;
        guide.setIntake([&](const Step&) {
            auto* promise = new QPromise<Step>;
            promise->start();
            promises.append(promise);
            return promise->future();
        });
        const Step a = Step::make(Image(QImage(4, 4, QImage::Format_RGB32)), 1, "a");
        const Step b = Step::make(Image(QImage(4, 4, QImage::Format_RGB32)), 1, "b");
        const Step c = Step::make(Image(QImage(4, 4, QImage::Format_RGB32)), 1, "c");
        guide.append(a);
        guide.append(b);
        guide.append(c);
        QCOMPARE(guide.pendingCount(), 3);
        Step changed = b;
        changed.title = "b screened";
        promises[1]->addResult(changed);
        promises[1]->finish();
        QTest::qWait(20);
        QVERIFY(guide.steps().isEmpty()); // b waits for a
        promises[0]->setException(std::make_exception_ptr(std::runtime_error("no")));
        promises[0]->finish();
        QTRY_COMPARE(guide.steps().size(), 2);
        QCOMPARE(guide.steps()[0].title, QString("a"));
        QCOMPARE(guide.steps()[1].title, QString("b screened"));
        promises[2]->addResult(c);
        promises[2]->finish();
        guide.settlePending();
        QCOMPARE(guide.steps().size(), 3);
        QCOMPARE(guide.selection(), c.id);
        // A step taken for contents since replaced never joins the new ones.
        guide.append(a);
        guide.replaceContents("Other", {}, {});
        promises[3]->addResult(a);
        promises[3]->finish();
        QTest::qWait(20);
        QVERIFY(guide.steps().isEmpty() && guide.pendingSteps().isEmpty());
        qDeleteAll(promises);
    }
};

QTEST_GUILESS_MAIN(SecretPatternsTest)
#include "test_secret_patterns.moc"
