/*
 * Holds the fixed texts the translation pass looks up: Indonesian and English pairs for the main
 * pages, for the PDF tools and for messages, the navigation labels keyed by a fixed English name,
 * and the cleaner's category names. Each accessor builds its vector once, as a function-local
 * static, on its first call and returns a reference to it, so a caller may keep that reference for
 * the rest of the program. Only translation_pairs builds its table in a lambda, because two of its
 * rows are joined at run time from the support settings. No lookup happens here; each table keeps
 * the order in which its rows are written.
 */
#include "app/language/translation_table.h"

#include "browser/support_settings.h"

namespace velmora {

// C++ runs the initializer of a function-local static once, even when first calls come from
// several threads, so every caller gets the same vector and no row is ever added twice.
const std::vector<TranslationPair>& translation_pairs() {
    // Indonesian text first, English second. Rows with the same text in both languages are texts the
    // pass knows and leaves as they are. The website and contact rows carry the support settings.
    static const std::vector<TranslationPair> pairs = [] {
        // The lambda first fills a local vector from the fixed rows, then appends the rows that
        // need string joining, and its result becomes the static; the static itself is never
        // changed after that.
        std::vector<TranslationPair> rows = {
            {"Perangkat Anda aman", "Your device is protected"},
            {"Proteksi dasar aktif dan siap memeriksa ancaman.",
             "Basic protection is active and ready to scan for threats."},
            {"Bersihkan riwayat browser, dokumen terbaru, dan sampah. Password, cookie, dan bookmark browser "
             "tetap aman.",
             "Clean browser history, recent documents, and trash. Browser passwords, cookies, and bookmarks "
             "are kept."},
            {"Kompres, gabungkan, dan edit PDF, lalu tambahkan tanda tangan atau QR code. Semua diproses "
             "secara lokal.",
             "Compress, merge, and edit PDFs, then add a signature or QR code. Everything is processed "
             "locally."},
            {"Pilih kategori, lalu klik Bersihkan yang dipilih.",
             "Select categories, then click Clean selected."},
            {"▶  Scan sekarang", "▶  Scan now"},
            {"Pilih folder", "Choose folder"},
            {"ANCAMAN TERDETEKSI", "THREATS DETECTED"},
            {"FILE DIPERIKSA", "FILES SCANNED"},
            {"TERAKHIR DIPINDAI", "LAST SCAN"},
            {"Belum ada", "Not scanned yet"},
            {"Aktivitas pemindaian", "Scan activity"},
            {"Hentikan", "Stop"},
            {"Pemindaian", "Scan"},
            {"Periksa folder atau perangkat untuk menemukan file mencurigakan.",
             "Check folders or devices for suspicious files."},
            {"Pilih jenis pemindaian", "Choose scan type"},
            {"Scan cepat (Home)", "Quick scan (Home)"},
            {"Pilih folder untuk dipindai", "Choose folder to scan"},
            {"Siap melakukan pemindaian", "Ready to scan"},
            {"Laporan keamanan", "Security report"},
            {"Jalankan pemindaian untuk memperbarui laporan keamanan.",
             "Run a scan to update the security report."},
            {"Pengaturan akan digunakan pada pemindaian berikutnya.",
             "Settings will be applied to future scans."},
            {"Kategori pembersihan", "Cleanup categories"},
            {"Memeriksa ukuran data…", "Checking data size…"},
            {"Bersihkan yang dipilih", "Clean selected"},
            {"↻  Periksa ulang", "↻  Check again"},
            {"Periksa ulang", "Check again"},
            {"Pilih setidaknya satu kategori terlebih dahulu.", "Select at least one category first."},
            {"Duplicate files", "Duplicate files"},
            {"Find duplicates", "Find duplicates"},
            {"Delete duplicates", "Delete duplicates"},
            {"Cari file identik berdasarkan SHA-256 sebelum menghapusnya.",
             "Find identical files by SHA-256 before deleting them."},
            {"Perlindungan aktif", "Protection active"},
            {"Preferensi perlindungan", "Protection preferences"},
            {"Aktifkan heuristik pemindaian", "Enable scan heuristics"},
            {"Simpan log aktivitas", "Save activity logs"},
            {"Mulai otomatis saat login", "Start automatically at sign-in"},
            {"Perlindungan", "Protect"},
            {"Bantuan", "Support"},
            {"Ringkasan", "Dashboard"},
            {"Laporan", "Reports"},
            {"Pengaturan", "Settings"},
            {"Selesai membersihkan", "Cleanup complete"},
            {"No duplicate files found. Run Find duplicates first.",
             "No duplicate files found. Run Find duplicates first."},
            {"Browser Aman", "Secure Browser"},
            {"Jelajah dengan jendela private dan kurangi jejak browsing lokal.",
             "Browse with a private window and reduce local browsing traces."},
            {"Proteksi web aktif", "Web protection is active"},
            {"Blokir iklan, spam, dan domain web mencurigakan sebelum browsing.",
             "Block common advertising, spam, and suspicious web domains before browsing."},
            {"Browsing private", "Private browsing"},
            {"Buka sesi terlindungi", "Open a protected session"},
            {"Buka private", "Open private"},
            {"Atur lapisan perlindungan Velmora Secure untuk perangkat Anda.",
             "Configure Velmora Secure protection layers for your device."},
            {"Status perlindungan", "Protection status"},
            {"Pemantauan file real-time", "Real-time file monitoring"},
            {"Perlindungan USB", "USB protection"},
            {"Perlindungan ransomware", "Ransomware shield"},
            {"Pemulihan ransomware", "Ransomware recovery"},
            {"Pulihkan dari karantina", "Restore from quarantine"},
            {"Buka folder karantina", "Open quarantine folder"},
            {"Pindai otomatis file program baru atau yang berubah di Downloads dan Desktop.",
             "Scan new or changed program files in Downloads and Desktop automatically."},
            {"Deteksi USB saat dicolokkan dan tawarkan untuk memindainya.",
             "Detect USB drives when they are plugged in and offer to scan them."},
            {"Pantau Desktop, Documents, dan Downloads dari aktivitas enkripsi massal.",
             "Watch Desktop, Documents, and Downloads for mass encryption activity."},
            {"Perubahan langsung berlaku dan diingat saat aplikasi dibuka kembali.",
             "Changes take effect immediately and are remembered the next time the app starts."},
            {"Karantina kosong", "Quarantine is empty"},
            {"Pindai otomatis file program baru di Downloads dan Desktop.",
             "Automatically scan new program files in Downloads and Desktop."},
            {"Tandai file mencurigakan (ekstensi ganda, program terenkripsi) sebagai PERLU DITINJAU.",
             "Flag suspicious files (double extensions, packed programs) as NEEDS REVIEW."},
            {"Catat pemindaian, karantina, dan kesalahan ke file log aplikasi.",
             "Record scans, quarantine actions, and errors in the app log file."},
            {"Jalankan Velmora Secure otomatis saat Anda login ke komputer.",
             "Start Velmora Secure automatically when you sign in to your computer."},
            {"Buka file log", "Open log file"},
            {"Simpan username dan password", "Save username and password"},
            {"Pulihkan file yang sebelumnya dikarantina oleh Velmora Secure. File yang terenkripsi tidak "
             "dapat dibuka tanpa kunci pemulihan atau decryptor yang benar.",
             "Restore a file previously placed in Velmora Secure quarantine. Encrypted files cannot be "
             "unlocked without the correct recovery key or decryptor."},
            {"Velmora Secure", "Velmora Secure"},
            {"Dikembangkan oleh Velmora", "Developed by Velmora"},
            {"Hubungi Velmora melalui WhatsApp", "Contact Velmora on WhatsApp"},
            {"Velmora Secure dikembangkan secara mandiri oleh Velmora dengan semangat menghadirkan "
             "perlindungan digital yang sederhana, andal, dan mudah digunakan.",
             "Velmora Secure is independently developed by Velmora with a commitment to deliver digital "
             "protection that is simple, reliable, and easy to use."},
            {"Nikmati berbagai fitur dalam satu aplikasi:", "Enjoy a range of features in one application:"},
            {"1. Pemindaian virus dengan ClamAV, pemantauan file baru di Downloads/Desktop, ransomware "
             "shield, dan pemindaian perangkat USB",
             "1. ClamAV virus scanning, monitoring of new files in Downloads/Desktop, ransomware shield, and "
             "USB device scanning"},
            {"2. Cleaner untuk menghapus cache browser, file sementara, dan file duplikat",
             "2. Cleaner to remove browser cache, temporary files, and duplicate files"},
            {"3. Akses VPN untuk koneksi jaringan kantor yang aman",
             "3. VPN access for a secure connection to the office network"},
            {"4. PDF Tools untuk compress, merge, edit, serta tanda tangan gambar atau QR code",
             "4. PDF Tools to compress, merge, and edit PDFs, plus image or QR code signatures"},
            {"5. File Explorer untuk membuka folder jaringan melalui SMB, FTP, atau SFTP",
             "5. File Explorer to open network folders over SMB, FTP, or SFTP"},
            {"6. Secure Browser untuk browsing private dan memblokir situs mencurigakan",
             "6. Secure Browser for private browsing and blocking suspicious sites"},
            {"7. Reports untuk melihat ringkasan hasil pemindaian dan ancaman",
             "7. Reports to view a summary of scan results and threats"},
            {"Velmora Secure hadir tanpa iklan. File dokumen Anda diproses secara lokal di perangkat, bukan "
             "diunggah ke layanan online, sehingga privasi dan keamanan dokumen lebih terjaga.",
             "Velmora Secure is ad-free. Your documents are processed locally on your device, never uploaded "
             "to online services, helping keep your privacy and documents secure."},
            {"Butuh bantuan, memiliki masukan, atau memerlukan dukungan teknis? Kami siap membantu.",
             "Need help, have feedback, or require technical support? We are here to help."},
            {"Sambungkan perangkat ke server VPN dengan L2TP/IPsec atau PPTP.",
             "Connect your device to a VPN server using L2TP/IPsec or PPTP."},
            {"IP server", "Server IP"},
            {"Username", "Username"},
            {"Password", "Password"},
            {"IPsec PSK", "IPsec PSK"},
            {"VPN type", "VPN type"},
            {"Belum tersambung", "Not connected"},
            {"Sambungkan", "Connect"},
            {"Putuskan", "Disconnect"},
            {"Perbarui database virus", "Update virus database"},
            {"Database virus", "Virus database"},
            {"Preferensi umum", "General preferences"},
            {"Bahasa", "Language"},
            {"PEMBARUAN TERAKHIR", "LAST UPDATED"},
            {"SIGNATURE TERDETEKSI", "DETECTION SIGNATURES"},
        };
        // The settings value ends both texts, so only the prefix differs between languages, and a
        // window text matches this row only if it carries exactly the same website value.
        // SUPPORT_WEBSITE is joined to a std::string, so it has to be something std::string's
        // operator+ accepts.
        rows.push_back({std::string("Kunjungi website Velmora: ") + SUPPORT_WEBSITE,
                        std::string("Visit the Velmora website: ") + SUPPORT_WEBSITE});
        // Built the same way as the website row: one space between the prefix and the phone value,
        // which both languages share, so only the prefix is translated.
        rows.push_back(
            {std::string("Kontak Kami ") + SUPPORT_PHONE, std::string("Contact Us ") + SUPPORT_PHONE});
        // Returning the local vector hands it to the static; the lambda runs only during that
        // first initialization.
        return rows;
    }();
    // The same object on every call, alive until the process ends.
    return pairs;
}

// Rows with %1, %2 and so on are stored before any value is put in, so a match needs the text
// exactly as written, placeholders and line breaks included.
const std::vector<TranslationPair>& pdf_tool_pairs() {
    // Both sides of a row carry the same placeholders, so values filled in after the lookup land
    // correctly in either language: "Halaman %1 / %2" with 3 and 10 becomes "Page 3 / 10" in
    // English. In the compression row a bare percent sign follows %3, so 42 gives "Reduction:
    // 42%"; that sign is not a placeholder of its own. Multi-line rows match only the whole
    // message with every \n in place.
    static const std::vector<TranslationPair> pairs = {
        // The PDF Tools page.
        {"Tulis ulang struktur PDF dan kompres content stream untuk mengurangi ukuran file.",
         "Rewrite the PDF structure and compress its content streams to reduce the file size."},
        {"Pilih PDF untuk dikompres", "Choose PDF to compress"},
        {"Gabungkan beberapa file PDF sesuai urutan yang dipilih.",
         "Combine several PDF files in the order chosen."},
        {"Pilih PDF", "Choose PDF"},
        {"↑ Naik", "↑ Up"},
        {"↓ Turun", "↓ Down"},
        {"Hapus dari daftar", "Remove from list"},
        {"Tambahkan tanda tangan atau QR code sebagai gambar ke halaman PDF.",
         "Add a signature or QR code to a PDF page as an image."},
        {"Catatan: gambar akan ditempatkan pada halaman pertama PDF.",
         "Note: the image is placed on the first page of the PDF."},
        // Its file dialogs and messages.
        {"Pilih file PDF", "Choose PDF files"},
        {"Simpan PDF terkompresi", "Save compressed PDF"},
        {"Pilih nama file output yang berbeda dari file asli.",
         "Choose an output file name that differs from the original file."},
        {"Install Ghostscript atau library %1 terlebih dahulu.",
         "Install Ghostscript or the %1 library first."},
        {"Ghostscript gagal memproses PDF", "Ghostscript could not process the PDF"},
        {"Gagal mengompres PDF:\n%1", "Could not compress the PDF:\n%1"},
        {"PDF berhasil dikompres.\n\nUkuran awal: %1\nUkuran hasil: %2\nPengurangan: %3%\n\nTersimpan "
         "di:\n%4",
         "PDF compressed.\n\nOriginal size: %1\nResult size: %2\nReduction: %3%\n\nSaved to:\n%4"},
        {"Library PDF belum terpasang. Install dengan: %1",
         "The PDF library is not installed. Install it with: %1"},
        {"Pilih minimal dua file PDF.", "Choose at least two PDF files."},
        {"Simpan PDF gabungan", "Save merged PDF"},
        {"Gagal menggabungkan PDF:\n%1", "Could not merge the PDFs:\n%1"},
        {"%1 PDF berhasil digabungkan ke:\n%2", "%1 PDFs merged into:\n%2"},
        {"Pilih PDF untuk diedit", "Choose PDF to edit"},
        {"Preview membutuhkan %1 atau poppler-utils.", "The preview needs %1 or poppler-utils."},
        {"Preview PDF gagal dibuka:\n%1", "Could not open the PDF preview:\n%1"},
        {"PDF ini dapat ditampilkan, tetapi tidak dapat disimpan setelah diedit:\n%1",
         "This PDF can be shown, but it cannot be saved after editing:\n%1"},
        {"PDF ini dilindungi kata sandi", "This PDF is protected by a password"},
        // The editor, its bars and forms.
        {"Tutup", "Close"},
        {"Halaman %1 / %2", "Page %1 / %2"},
        {"Warna", "Color"},
        {"Pilih gambar", "Choose image"},
        {"Zoom gagal:\n%1", "Zoom failed:\n%1"},
        {"gambar halaman tidak terbaca", "the page image cannot be read"},
        {"Teks PDF", "PDF text"},
        {"Masukkan teks:", "Enter text:"},
        {"Gambar tidak dapat ditambahkan:\n%1", "The image cannot be added:\n%1"},
        {"Pilih tanda tangan", "Choose signature"},
        {"Tanda tangan / QR code", "Signature / QR code"},
        {"Pilih sumber", "Choose source"},
        {"Upload gambar tanda tangan", "Upload signature image"},
        {"Buat QR code otomatis", "Generate QR code automatically"},
        {"Buat QR code", "Create QR code"},
        {"Buat QR code tanda tangan", "Create signature QR code"},
        {"QR memuat nama dan waktu pembuatan.", "The QR code holds the name and the time it was made."},
        {"Nama", "Name"},
        {"Waktu", "Time"},
        {"Ukuran QR", "QR size"},
        {"Nama wajib diisi.", "A name is required."},
        {"QR code gagal dibuat:\n%1", "The QR code could not be made:\n%1"},
        {"Simpan PDF hasil edit", "Save edited PDF"},
        {"PDF berhasil disimpan ke:\n%1", "PDF saved to:\n%1"},
        {"Gagal menyimpan PDF:\n%1", "Could not save the PDF:\n%1"},
    };
    // Like the other tables, built once from the brace list and never changed afterwards.
    return pairs;
}

// Every row here is written the same way as the PDF rows: placeholders stand for values, and \n
// breaks are part of the text that must match. The two uninstall instructions name different
// platforms; both are kept here, whichever one the window shows.
const std::vector<TranslationPair>& message_pairs() {
    // A plain brace list, because none of these rows needs a value joined in at run time.
    static const std::vector<TranslationPair> pairs = {
        // The dashboard's scan.
        {"Folder tidak ditemukan:\n%1", "Folder not found:\n%1"},
        {"Pemindaian tidak dapat dimulai:\n%1", "The scan cannot be started:\n%1"},
        // The Reports page.
        {"Pilih file di tabel terlebih dahulu.", "Select a file in the table first."},
        {"Belum ada data untuk diekspor.", "There is no data to export yet."},
        {"Ekspor laporan", "Export report"},
        {"Gagal menyimpan laporan:\n%1", "Could not save the report:\n%1"},
        {"Laporan disimpan:\n%1", "Report saved:\n%1"},
        {"Hapus semua riwayat pemindaian dan aktivitas perlindungan?\nFile di karantina tidak ikut dihapus.",
         "Delete the whole history of scans and protection activity?\nFiles in quarantine are not deleted."},
        // Uninstall and the virus database.
        {"Hapus Velmora Secure dari perangkat ini?", "Remove Velmora Secure from this device?"},
        {"Buka Settings > Apps > Installed apps, lalu hapus Velmora Secure.",
         "Open Settings > Apps > Installed apps, then remove Velmora Secure."},
        {"Jalankan: sudo apt remove velmora", "Run: sudo apt remove velmora"},
        {"Menunggu autentikasi administrator…", "Waiting for administrator authentication…"},
        {"Velmora Secure berhasil dihapus dari sistem.", "Velmora Secure was removed from the system."},
        {"Uninstall dibatalkan atau gagal", "Uninstall cancelled or failed"},
        {"Uninstall gagal atau dibatalkan.\n\n%1", "Uninstall failed or was cancelled.\n\n%1"},
        {"Database virus berhasil diperbarui.", "Virus database updated."},
    };
    // The same reference on every call.
    return pairs;
}

// Field order differs from TranslationPair: key, then English, then Indonesian, while the pair
// tables put Indonesian first. A row added in the wrong order swaps the languages without any
// compile error, since all three fields are const char*.
const std::vector<NavLabel>& navigation_labels() {
    // In every row the key equals the English label, so the key names the rail item whatever the
    // current language. Labels such as "Cleaner", "VPN", "PDF Tools" and "File Explorer" read the
    // same in both languages and are listed anyway, so every rail item has a row.
    static const std::vector<NavLabel> labels = {
        {"Dashboard", "Dashboard", "Ringkasan"},
        {"Cleaner", "Cleaner", "Cleaner"},
        {"Protect", "Protect", "Perlindungan"},
        {"VPN", "VPN", "VPN"},
        {"PDF Tools", "PDF Tools", "PDF Tools"},
        {"File Explorer", "File Explorer", "File Explorer"},
        {"Secure Browser", "Secure Browser", "Browser Aman"},
        {"Reports", "Reports", "Laporan"},
        {"Settings", "Settings", "Pengaturan"},
        {"Support", "Support", "Bantuan"},
    };
    // The string literals have static storage, so the const char* fields stay valid for as long as
    // the table.
    return labels;
}

// These names are replaced inside longer texts, not only matched whole. None of the four occurs
// inside another, so the order of the rows cannot let one replacement cut into the text another
// would match.
const std::vector<TranslationPair>& category_names() {
    // "Recycle Bin" is the same in both directions, so replacing it leaves the text unchanged in
    // either language.
    static const std::vector<TranslationPair> names = {
        {"Dokumen terbaru", "Recent documents"},
        {"Sampah", "Trash"},
        {"Recycle Bin", "Recycle Bin"},
        {"File sementara", "Temporary files"},
    };
    // The same object on every call.
    return names;
}

}  // namespace velmora
