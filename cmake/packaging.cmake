# A Debian package of what `cmake --install` installs: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME kuvelta-veresiye)
set(CPACK_PACKAGE_VENDOR Kuvelta)
set(CPACK_PACKAGE_CONTACT "Kuvelta Destek <destek@kuvelta.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VERESIYE_WEB_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sales on account ledger for a small business")
set(CPACK_PACKAGE_DESCRIPTION
    "Kuvelta Veresiye keeps the customer accounts of a small business that sells
on account: the debts each customer incurs, the payments received and every
balance at a glance. It prints, saves as PDF and e-mails account statements,
exports to Excel, carries open balances into a new year with the old one kept
in an archive, shows reports with charts and backs up its one SQLite file.
Its texts are Turkish.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from the binary; these are what it loads by other means: the PDF font, the emoji
# of the login and wizard, and Qt's own texts in Turkish.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, gnome-keyring | libkf5wallet-bin")

include(CPack)
