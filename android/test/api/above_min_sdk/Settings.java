import android.webkit.WebSettings;

public class Settings {
    static void safe(WebSettings s) { s.setSafeBrowsingEnabled(true); }
}
