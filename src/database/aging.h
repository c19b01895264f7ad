#pragma once

#include <QDate>
#include <QString>

#include <array>

// How old one account's open balance is. Payments settle the oldest debts first, so what is still owed is
// made of the newest debts: each keeps its own date and falls into one of four age buckets.
struct AgingRow {
    // 0–30, 31–60, 61–90 and over 90 days.
    static constexpr int kBuckets = 4;
    // The first day of each bucket after the first.
    static constexpr std::array<int, kBuckets - 1> kBucketStarts = {31, 61, 91};
    // The bucket of a debt that is `days` old; one dated after today is in the first.
    static int bucket_of(int days);

    qint64 cari_id = 0;
    QString cari_kodu;
    QString unvan;
    QString email;
    // The balance in cents (debts less payments, rounded to the nearest kuruş), always above zero.
    qint64 bakiye_kurus = 0;
    // What is owed from each bucket, in cents; the four add up to the balance.
    std::array<qint64, kBuckets> dilim_kurus{};
    // The date of the oldest unpaid part, its age in days from the day asked about, and its bucket.
    QDate en_eski_borc;
    int yas_gun = 0;
    int dilim = 0;
    // The date of the latest TAHSILAT, or a null date when the account has none this period.
    QDate son_tahsilat;

    double bakiye() const { return double(bakiye_kurus) / 100.0; }
    double dilim_tutari(int bucket) const { return double(dilim_kurus[std::size_t(bucket)]) / 100.0; }
};
