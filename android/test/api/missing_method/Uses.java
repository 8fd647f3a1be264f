import android.webkit.WebView;

public class Uses {
    static void fast(WebView w) { w.setTurbo(true); }
}
