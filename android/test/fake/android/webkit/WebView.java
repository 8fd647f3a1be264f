package android.webkit;
import android.content.Context;
import android.view.View;
import java.util.ArrayList;
import java.util.List;
public class WebView extends View {
    /** What the page answers a script with (JSON text), or null for no answer. */
    public interface Page { String answer(String script); }
    public final WebSettings settings = new WebSettings();
    public final List<String> events = new ArrayList<>();  // "js:...", "pause", "resume", "load:..."
    public WebViewClient client;
    public Page page = new Page() { public String answer(String s) { return null; } };
    public boolean destroyed;
    public WebView(Context c) { super(c); }
    public WebSettings getSettings() { return settings; }
    public void setWebViewClient(WebViewClient c) { client = c; }
    public void loadUrl(String url) { events.add("load:" + url); }
    public void evaluateJavascript(String script, ValueCallback<String> done) {
        events.add("js:" + script);
        String a = page.answer(script);
        if (done != null) done.onReceiveValue(a == null ? "null" : a);
    }
    public void onPause() { events.add("pause"); }
    public void onResume() { events.add("resume"); }
    public void destroy() { destroyed = true; }
}
