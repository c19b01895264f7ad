#include "database/db_manager.h"
#include "database/db_manager_internal.h"

#include <algorithm>
#include <cmath>

using namespace db_internal;

// ---- Aging of the open balances ----

int AgingRow::bucket_of(int days) {
    int bucket = 0;
    for (int start : kBucketStarts) {
        if (days >= start) {
            ++bucket;
        }
    }
    return bucket;
}

namespace {

// The kept totals say which accounts owe anything at all; the cents decide below. Anything under half
// a kuruş is zero, so nothing below 0.004 can round up to one.
const QString kOpenAccounts =
    QStringLiteral("SELECT c.id, c.cari_kodu, c.unvan, c.email, t.toplam_borc - t.toplam_alacak "
                   "FROM cari_toplamlari t JOIN cariler c ON c.id = t.cari_id "
                   "WHERE t.firma_id = ? AND t.toplam_borc - t.toplam_alacak > 0.004");

// Newest first, read from the covering index alone. Rows of one date share an age, so their order
// among themselves does not matter.
const QString kNewestFirst =
    QStringLiteral("SELECT tarih, islem_turu, tutar FROM hareketler WHERE cari_id = ? ORDER BY tarih DESC");

qint64 to_cents(double value) {
    return std::llround(value * 100.0);
}

int two_digits(QByteArrayView text, qsizetype at) {
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') {
        return -1;
    }
    return (a - '0') * 10 + (b - '0');
}

// A stored "yyyy-MM-dd" date; a null date for any other text.
QDate stored_date(QByteArrayView text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return {};
    }
    const int century = two_digits(text, 0);
    const int year = two_digits(text, 2);
    const int month = two_digits(text, 5);
    const int day = two_digits(text, 8);
    if (century < 0 || year < 0 || month < 0 || day < 0) {
        return {};
    }
    return QDate(century * 100 + year, month, day);
}

} // namespace

std::vector<AgingRow> DatabaseManager::yaslandirma(std::optional<qint64> firma_id, const QDate& bugun) {
    try {
        std::vector<AgingRow> rows;
        sqlite::Statement& accounts = prepare(kOpenAccounts);
        accounts.bind({optional_id(firma_id)});
        accounts.each_row([&] {
            const qint64 cents = to_cents(accounts.column_real(4));
            if (cents > 0) {
                AgingRow row;
                row.cari_id = accounts.column_integer(0);
                row.cari_kodu = QString::fromUtf8(accounts.column_text(1));
                row.unvan = QString::fromUtf8(accounts.column_text(2));
                row.email = QString::fromUtf8(accounts.column_text(3));
                row.bakiye_kurus = cents;
                rows.push_back(std::move(row));
            }
            return true;
        });

        sqlite::Statement& walk = prepare(kNewestFirst);
        for (AgingRow& row : rows) {
            // The newest debts make up what is still owed: take them until they cover the balance. The
            // running sum is rounded, not each row, so the parts add up to the balance exactly.
            double owed = 0;
            qint64 covered = 0;
            bool paid_seen = false;
            QDate oldest;
            int oldest_bucket = 0;
            walk.bind({row.cari_id});
            walk.each_row([&] {
                const QByteArrayView kind = walk.column_text(1);
                if (covered < row.bakiye_kurus && kind == "BORC") {
                    owed += walk.column_real(2);
                    const qint64 reached = std::min(to_cents(owed), row.bakiye_kurus);
                    if (reached > covered) {
                        oldest = stored_date(walk.column_text(0));
                        oldest_bucket = oldest.isValid() ? AgingRow::bucket_of(int(oldest.daysTo(bugun))) : 0;
                        row.dilim_kurus[std::size_t(oldest_bucket)] += reached - covered;
                        covered = reached;
                    }
                } else if (!paid_seen && kind == "TAHSILAT") {
                    row.son_tahsilat = stored_date(walk.column_text(0));
                    paid_seen = true;
                }
                return covered < row.bakiye_kurus || !paid_seen;
            });
            // Debts that fall short of the kept balance (a payment entered as a negative amount) leave a
            // rest that is counted as old as the oldest part taken.
            row.dilim_kurus[std::size_t(oldest_bucket)] += row.bakiye_kurus - covered;
            row.en_eski_borc = oldest;
            row.yas_gun = oldest.isValid() ? std::max(0, int(oldest.daysTo(bugun))) : 0;
            row.dilim = oldest_bucket;
        }

        std::sort(rows.begin(), rows.end(), [](const AgingRow& a, const AgingRow& b) {
            if (a.yas_gun != b.yas_gun) {
                return a.yas_gun > b.yas_gun;
            }
            if (a.bakiye_kurus != b.bakiye_kurus) {
                return a.bakiye_kurus > b.bakiye_kurus;
            }
            return a.cari_kodu < b.cari_kodu;
        });
        return rows;
    } catch (const SqliteFailure& failure) {
        throw DatabaseError(kQueryPrefix + failure.message());
    }
}
