import android.os.Build;
import android.webkit.WebSettings;
import android.webkit.WebViewClient;

public class Settings extends WebViewClient {
    static void safe(WebSettings s) {
        if (Build.VERSION.SDK_INT >= 26) Api26.safe(s);
    }

    static final class Api26 {
        static void safe(WebSettings s) { s.setSafeBrowsingEnabled(true); }
    }

    // A real callback of the platform, with its real types.
    @Override
    public void onPageFinished(android.webkit.WebView view, String url) {}
}
