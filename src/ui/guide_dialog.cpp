#include "ui/guide_dialog.h"

#include "utils/maker.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

constexpr char kGuidePage[] = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<style>
body { font-family: 'Segoe UI', Arial, sans-serif; color: #333; line-height: 1.6; }
h1 { color: #0d6efd; border-bottom: 2px solid #0d6efd; padding-bottom: 10px; }
h2 { color: #198754; margin-top: 20px; }
.note { background-color: #e7f1ff; border-left: 5px solid #0d6efd; padding: 10px; margin: 10px 0; }
.warning { background-color: #fff3cd; border-left: 5px solid #ffc107; padding: 10px; margin: 10px 0; }
ul { margin-bottom: 15px; }
li { margin-bottom: 5px; }
</style>
</head>
<body>
<h1>Kuvelta Veresiye 2.0 Kullanım Kılavuzu</h1>

<div class="note">
<p><b>Hoşgeldiniz!</b> Kuvelta Veresiye ile müşterilerinizin cari hesaplarını, borçlarını ve alacaklarınızı kolayca takip edebilirsiniz.</p>
</div>

<h2>1. Cari Hesap İşlemleri</h2>
<ul>
<li><b>Yeni Cari Ekleme:</b> Ana ekrandaki "+ Yeni Cari" butonuyla yeni müşteri veya tedarikçi ekleyebilirsiniz.</li>
<li><b>Cari Detay:</b> Listedeki bir cariye çift tıklayarak detay sayfasını açabilirsiniz.</li>
<li><b>Düzenleme/Silme:</b> Carinin bilgilerini detay sayfasından güncelleyebilir veya cariyi silebilirsiniz.</li>
</ul>

<h2>2. Hareket (Borç/Tahsilat) Ekleme</h2>
<p>Cari detay sayfasında:</p>
<ul>
<li><b>+ Borç Ekle:</b> Müşteriye veresiye satış yaptığınızda veya onu borçlandırdığınızda kullanılır.</li>
<li><b>+ Tahsilat Ekle:</b> Müşteriden ödeme aldığınızda kullanılır.</li>
<li><b>Geçmiş İşlemler:</b> Tüm hareketler tabloda listelenir; bir harekete çift tıklayarak onu düzenleyebilirsiniz.</li>
</ul>

<h2>3. Yıl Sonu Devir İşlemi</h2>
<div class="warning">
<p><b>Önemli:</b> Bu işlem mali yıl sonunda yapılır ve geri alınamaz!</p>
</div>
<p><b>Ayarlar &gt; Yıl Sonu Devir İşlemi</b> menüsünden ulaşılan bu işlem şunları yapar:</p>
<ul>
<li>Bu yılın tüm hareketleri <b>ARŞİVE</b> taşınır.</li>
<li>Her carinin güncel bakiyesi hesaplanır.</li>
<li>Yeni yıl yalnızca "Devir Bakiyesi" ile temiz bir şekilde başlar.</li>
<li>Geçmiş yılların verilerine devir satırına çift tıklayarak ulaşabilirsiniz.</li>
</ul>

<h2>4. Raporlar</h2>
<p><b>Menü &gt; Raporlar</b> bölümünden ulaşılan raporlar, işletmenizin finansal durumunu grafiklerle analiz eder:</p>
<ul>
<li>Toplam Borç/Alacak Analizi</li>
<li>Aylık Ciro ve Tahsilat Trendleri</li>
<li>En Borçlu Müşteriler Listesi</li>
</ul>

<h2>Hakkında ve Destek</h2>
<p>Daha fazla bilgi ve destek için web sitemizi ziyaret edebilirsiniz:</p>
<p><a href="%1">%2</a></p>
</body>
</html>
)";

} // namespace

GuideDialog::GuideDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kuvelta Veresiye - Kullanım Kılavuzu"));
    setMinimumSize(900, 700);
    setModal(true);
    setup_ui();
}

QString GuideDialog::guide_html() {
    return QString::fromUtf8(kGuidePage)
        .arg(QString::fromLatin1(maker::kWebAddress).toHtmlEscaped(), maker::web_address_text().toHtmlEscaped());
}

void GuideDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);

    browser = new QTextBrowser;
    browser->setOpenExternalLinks(true);
    // The page has fixed dark text and light hint boxes: keep it on white in the dark look too.
    browser->setStyleSheet(QStringLiteral("QTextBrowser { background-color: #ffffff; color: #333333; }"));
    browser->setHtml(guide_html());
    layout->addWidget(browser);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* kapat = new QPushButton(QStringLiteral("Kapat"));
    kapat->setMinimumWidth(100);
    connect(kapat, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(kapat);
    layout->addLayout(buttons);
}
