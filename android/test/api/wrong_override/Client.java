import android.net.Uri;
import android.webkit.WebView;
import android.webkit.WebViewClient;

// Takes a Uri where the platform passes a request or a string: compiles, never called.
public class Client extends WebViewClient {
    public boolean shouldOverrideUrlLoading(WebView view, Uri url) { return true; }
}
